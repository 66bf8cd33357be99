#pragma once

#include <optional>

#include <QJsonArray>
#include <QString>

namespace platform::native {

// sway's own command interface: i3's IPC on the Unix socket that $SWAYSOCK
// names. Where Wayland gives a client no say, sway does: which output a
// window goes to, and which window has the keyboard.
namespace swayipc {

// $SWAYSOCK, empty outside a sway session.
QString socketPath();

// Runs the command (RUN_COMMAND) and answers sway's reply, one object per
// command, {"success": bool, "error": text}; nullopt, with the reason in
// *why, when sway does not answer within a second or the reply does not read.
std::optional<QJsonArray> runCommand(const QString &socket, const QString &command, QString *why);

// A quoted criteria value that matches exactly that text.
QString exactly(const QString &text);

} // namespace swayipc

} // namespace platform::native
