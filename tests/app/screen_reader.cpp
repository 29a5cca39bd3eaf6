/*
 * Records which rows Qt tells accessibility clients have changed data, so that a test can ask
 * about them afterwards. The constructor empties the record and installs the handler before it
 * switches accessibility on, and the destructor undoes this in reverse. The record is one static
 * list and Qt keeps one update handler, so only one instance may live at a time.
 */
#include "tests/app/screen_reader.h"

#include <QAccessible>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

namespace {

QList<ScreenReader::RowsChanged>& heard()
{
    static QList<ScreenReader::RowsChanged> rows;
    return rows;
}

void hear(QAccessibleEvent* event)
{
    if (event->type() != QAccessible::TableModelChanged)
        return;
    const auto* change = static_cast<const QAccessibleTableModelChangeEvent*>(event);
    if (change->modelChangeType() == QAccessibleTableModelChangeEvent::DataChanged)
        heard().append({event->object(), change->firstRow(), change->lastRow()});
}

// Qt sends its events only while accessibility is on, and only a platform's
// bridge switches it on; the offscreen platform has none.
void switchAccessibility(bool on)
{
    if (QPlatformAccessibility* accessibility = QGuiApplicationPrivate::platformIntegration()->accessibility())
        accessibility->setActive(on);
}

}  // namespace

ScreenReader::ScreenReader()
{
    heard().clear();
    QAccessible::installUpdateHandler(hear);
    switchAccessibility(true);
}

ScreenReader::~ScreenReader()
{
    switchAccessibility(false);
    QAccessible::installUpdateHandler(nullptr);
    heard().clear();
}

bool ScreenReader::heardRowsChange(const QObject* object, int first, int last) const
{
    // One report has to cover the whole range: 0 to 1 and 2 to 3 together do not answer for 0 to
    // 3.
    for (const RowsChanged& rows : heard())
        if (rows.object == object && rows.first <= first && rows.last >= last)
            return true;
    return false;
}
