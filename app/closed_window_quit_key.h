// CClosedWindowQuitKey: Ctrl+Q typed into a window of the program that has closed by the time the
// program takes the key still quits the program. The keys a user types while the window's thread is busy
// (writing what a dialog's OK confirmed, to a slow disk) wait in the X server's queue for the window
// that had the keyboard then; by the time the thread takes them that dialog has closed, and Qt, which
// gives a key only to a window that is still there, would drop the quit the user asked for. Every other
// key such a window had goes as before; a window still shown takes its keys as usual (the main window's
// Ctrl+Q is its own shortcut). Only under X: on other platforms it sees nothing.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <functional>

class CClosedWindowQuitKey : public QAbstractNativeEventFilter {
public:
    // Installs itself on the application; `quit` runs, from the event loop while `context` lives, for
    // each such Ctrl+Q.
    CClosedWindowQuitKey(QObject* context, std::function<void()> quit);
    ~CClosedWindowQuitKey() override;
    CClosedWindowQuitKey(const CClosedWindowQuitKey&) = delete;
    CClosedWindowQuitKey& operator=(const CClosedWindowQuitKey&) = delete;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    QObject* m_context;
    std::function<void()> m_quit;
};
