// Counts the paint events of the widgets it filters, so that a benchmark can let Qt run until a
// widget has been painted.
#pragma once

#include <QEvent>
#include <QObject>

class CPaintCounter : public QObject {
public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
    int paints = 0;
};
