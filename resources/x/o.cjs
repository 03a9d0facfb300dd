/* Marrowtune's skin: a calm slate-and-blue look for the main window.
   A Qt style sheet; fonts stay as the window sets them. */

#Form1 {
    background-color: #eef2f6;
}

QPushButton {
    color: #1f2d3a;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffffff, stop: 1 #e4eaf0);
    border: 1px solid #a7b4c2;
    border-radius: 5px;
    padding: 2px 8px;
}
QPushButton:hover {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #ffffff, stop: 1 #eaf3fc);
    border-color: #3b7bbf;
}
QPushButton:pressed {
    background-color: #d5e4f3;
    border-color: #2d659f;
}
QPushButton:disabled {
    color: #8a96a3;
    background-color: #eef1f4;
    border-color: #c6ced7;
}

/* The narrow picture buttons give their width to the caption. */
#PushButton3, #PushButton5 {
    padding: 2px 1px;
}
#PushButton3:focus, #PushButton5:focus {
    padding: 1px 0px;
}

/* The one action that matters most stands out. */
#PushButton2 {
    color: #ffffff;
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #3f8fd2, stop: 1 #2a6eae);
    border: 1px solid #225c93;
}
#PushButton2:hover {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #52a0e0, stop: 1 #3279bb);
}
#PushButton2:pressed {
    background-color: #25649f;
}

#ListView1 {
    color: #1f2d3a;
    background-color: #ffffff;
    border: 1px solid #a7b4c2;
    border-radius: 4px;
    selection-color: #ffffff;
    selection-background-color: #3b7bbf;
}
#ListView1 QHeaderView::section {
    color: #2a3845;
    background-color: #e2e9f0;
    border: none;
    border-bottom: 1px solid #c3cdd7;
    padding: 3px 6px;
}

#Frame3 {
    color: #2a3845;
    border: 1px solid #b5c1cd;
    border-radius: 6px;
    margin-top: 9px;
}
#Frame3::title {
    subcontrol-origin: margin;
    left: 9px;
    padding: 0 4px;
}

#ProgressBar1 {
    color: #1f2d3a;
    background-color: #ffffff;
    border: 1px solid #a7b4c2;
    border-radius: 4px;
    text-align: center;
}
#ProgressBar1::chunk {
    background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1, stop: 0 #8cc4ee, stop: 1 #4f93d2);
    border-radius: 3px;
}

/* The focused control is clearly marked, the list too when it is empty:
   Return presses the focused button. */
QPushButton:focus {
    border: 2px solid #3b7bbf;
    padding: 1px 7px;
}
#PushButton2:focus {
    border: 2px solid #0f3c66;
}
#ListView1:focus {
    border: 2px solid #3b7bbf;
}

/* Message boxes, the prompt and the pickers follow the window's colours;
   the output folder field (Text1) is one of the line edits. */
QMessageBox, QInputDialog, QFileDialog {
    background-color: #eef2f6;
}
QLineEdit {
    color: #1f2d3a;
    background-color: #ffffff;
    border: 1px solid #a7b4c2;
    border-radius: 4px;
    padding: 1px 4px;
    selection-background-color: #3b7bbf;
}
QLineEdit:focus {
    border: 2px solid #3b7bbf;
    padding: 0px 3px;
}
