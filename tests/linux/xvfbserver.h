#pragma once

// A private X server for the tests that need one: Xvfb picks a free display
// number itself and writes it to its standard output (-displayfd 1).

#include <QDeadlineTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// Starts an X server that is told -displayfd 1 and answers its display name
// (":93") once it is ready; empty when it printed nothing by the deadline.
inline QByteArray startDisplayServer(QProcess &process, const QString &program, const QStringList &arguments)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, arguments);
    QByteArray number;
    const QDeadlineTimer deadline(15000);
    while (!number.endsWith('\n') && !deadline.hasExpired() && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        number += process.readAllStandardOutput();
    }
    number = number.trimmed();
    return number.isEmpty() ? QByteArray() : ':' + number;
}

// Ends a server started so.
inline void stopDisplayServer(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

class XvfbServer
{
public:
    ~XvfbServer() { stopDisplayServer(m_process); }

    // The display name (":93"), or empty with the reason in *why.
    QByteArray start(QString *why)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (program.isEmpty()) {
            *why = QStringLiteral("Xvfb is not installed");
            return {};
        }
        const QByteArray display = startDisplayServer(m_process, program,
            { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("1280x800x24") });
        if (display.isEmpty())
            *why = QStringLiteral("Xvfb did not start");
        return display;
    }

    // Starts the server and points Qt at it, before the application object
    // exists: its xcb platform, offscreen where that plugin is not installed.
    QByteArray startForQt(QString *why)
    {
        const QByteArray display = start(why);
        if (!display.isEmpty()) {
            qputenv("DISPLAY", display);
            qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
        }
        return display;
    }

private:
    QProcess m_process;
};
