#include <QtSql>
