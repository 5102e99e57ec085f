#pragma once

#include <QString>

class QFile;

// Files that are the user's alone (cached catalogues, the crash file, report PDFs) live in
// one directory that only the user can enter, under their names made safe.

// The private per-user directory, made (mode 0700) when missing and tightened to 0700 when
// it is ours but open to others. Empty, with the reason in `error`, when it cannot be had:
// something else stands there, or it belongs to another user.
QString privateDirectory(QString *error = nullptr);

// Makes the folder at `path`, and every missing folder above it, for the user alone (0700)
// whatever the umask; folders that exist are left as they are. False, with the reason in
// `error`, when one cannot be made.
bool makePrivatePath(const QString &path, QString *error = nullptr);

// Opens a private file for reading only when it is a regular file of its own: not a link (never
// read through), nor a pipe or a device, whose open may wait or whose reading may never end.
// False when it is missing or something else stands there.
bool openPrivateFile(const QString &path, QFile *file);

// A file name that stays inside the directory it is put in: separators, control characters
// and ".." become '_', as does a leading dot; an empty name becomes "_" and an overlong one
// is shortened (keeping a short extension). Ordinary names come back unchanged.
QString safeFileName(const QString &name);
// The same with `suffix` (ours, such as "-2.pdf") added: the name is shortened first, so that
// the whole stays within a file name's length.
QString safeFileName(const QString &name, const QString &suffix);

// A file name (or settings key part) that is also one-to-one: '%', separators, control
// characters, a leading dot and runs of dots are percent-encoded, so two names never share a
// file (cached catalogues, crash files). Ordinary names come back unchanged.
QString encodedFileName(const QString &name);

// Makes the user settings file (user.conf) the user's alone (0600), creating it empty when
// missing, in a folder of theirs alone (0700; one of ours found open to others is tightened).
// The settings keep the mode of the file they rewrite, so once at start-up, before the first
// write, is enough.
bool makeUserSettingsPrivate(QString *error = nullptr);
