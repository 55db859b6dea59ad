#include "library/RecordLibrary.h"

#include <QString>
#include <QTableView>
