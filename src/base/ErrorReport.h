#pragma once

#include <QString>

class Dialogs;

// Title of the error report box.
inline const char kErrorReportTitle[] = "Application Error";

// The report's text: description, CR LF, location, "at line ", number, CR CR
// and the request to mail a screenshot to the support address.
QString ErrorReportText(const QString &location, const QString &description, int number);

// Shows the "Application Error" box (warning icon, OK only) and returns when closed.
void ReportError(Dialogs &dialogs, const QString &location, const QString &description, int number);

// The support address compiled into the program.
QString SupportAddress();
