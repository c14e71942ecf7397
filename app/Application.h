#pragma once

#include <QApplication>

// The application object. An error that escapes a command (a click, a menu
// item, a timer tick) ends up here instead of tearing the program down: it is
// shown in an error box and the program goes on. Database errors have been
// shown by the database module already and are not shown twice.
class TKwilApplication : public QApplication
{
    Q_OBJECT
public:
    TKwilApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Ends the program from wherever it is: every modal box still open is
    // cancelled (a confirmation answers Cancel), then the message loop ends.
    // Before the loop has started only the boxes close; the start-up sees
    // the end it asked for and stops.
    static void endNow();
};

// Shows an error that reached the application: its own text, once.
void ShowApplicationError(const std::exception& e);
