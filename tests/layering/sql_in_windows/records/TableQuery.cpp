#include "library/RecordLibrary.h"

#include <QSqlQuery>
