/*
 * Looks a path up among the mount points listed in /proc/self/mountinfo, comparing raw bytes after
 * undoing the escapes. An unreadable list counts as not mounted.
 */
#include "tests/support/mount_info.h"

#include <QDir>
#include <QFile>
#include <QList>

// Fields of /proc/self/mountinfo write a space, tab, newline and backslash
// as octal escapes.
namespace {

QByteArray unescapeMountField(const QByteArray& field)
{
    QByteArray plain;
    for (int i = 0; i < field.size(); ++i) {
        // For example, \"\\040\" is octal 40, or 32, a space. A backslash without three octal
        // digits after it is kept as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool octal = false;
            const int code = field.mid(i + 1, 3).toInt(&octal, 8);
            if (octal) {
                plain.append(static_cast<char>(code));
                i += 3;
                continue;
            }
        }
        plain.append(field[i]);
    }
    return plain;
}

}  // namespace

bool isMountPoint(const QString& path)
{
    QFile mounts(QStringLiteral("/proc/self/mountinfo"));
    if (!mounts.open(QIODevice::ReadOnly))
        return false;
    // cleanPath drops a trailing slash, which the kernel's list does not have.
    const QByteArray wanted = QFile::encodeName(QDir::cleanPath(path));
    for (const QByteArray& line : mounts.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The fifth field is the mount point; the size check also skips the empty piece after the
        // last newline.
        if (fields.size() > 4 && unescapeMountField(fields[4]) == wanted)
            return true;
    }
    return false;
}

