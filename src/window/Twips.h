#pragma once

class QWidget;

// Converts twips (1/1440 inch) to pixels at the screen's logical DPI.
int Twips(int twips, const QWidget *widget = nullptr);
