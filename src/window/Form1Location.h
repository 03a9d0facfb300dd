#pragma once

#include <QString>

// Location text of one of the main window's handlers, for the error report:
// "in Korvath2021/08/31.Form1.<procedure> ".
QString Form1Location(const QString &procedure);
