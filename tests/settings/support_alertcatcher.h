#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

// Answers every application-modal OVAlert that runs while it exists: notes
// its title and informative text and the modal depth it ran at, then presses
// OK (Cancel in a question, when told to). An alert that never appears leaves `seen` empty, so a test fails
// instead of waiting.
class AlertCatcher : public QObject
{
public:
    struct Seen
    {
        QString title;
        QString text;
        int modalDepth = 0;
        bool question = false; // it had a Cancel button
    };

    AlertCatcher();
    QList<Seen> seen;
    // When set, the first alert is saved to this PNG file before OK.
    QString renderTo;
    // Questions are answered Cancel.
    bool answerCancel = false;

private:
    QTimer m_poll;
};
