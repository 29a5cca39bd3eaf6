/*
 * Checks a built TForm1 against a table of stored pixel geometry, and its labels, picture box and
 * buttons against what they draw. Stored sizes scale with the text height of the font given to the
 * form, where 13 leaves them unchanged, so the geometry tests run with an 11 and a 22 pixel font
 * and work out their numbers with expectedScale(). Tests that depend on exposure, focus or screen
 * contents show a window and wait for it first. The others read a form or a lone control that is
 * not shown, in part by drawing it into an image.
 */
#include "app/controls/access_label.h"
#include "app/controls/bitmap_button.h"
#include "app/controls/file_list_model.h"
#include "app/controls/file_list_view.h"
#include "app/controls/picture_box.h"
#include "app/controls/speed_button.h"
#include "app/window/layout_scale.h"
#include "app/window/main.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <climits>
#include <cmath>
#include <memory>

namespace {

// Starts from the form's stored font, so that two results differ in nothing but their pixel size.
QFont fontOfPixelSize(int pixels)
{
    QFont font = TForm1::storedFont();
    font.setPixelSize(pixels);
    return font;
}

// Rounds to the nearest pixel. A text height of 13 returns the stored value, 26 doubles it, and at
// 20 a stored 41 gives 820 / 13 = 63.08, so 63.
int expectedScale(int stored, int textHeight)
{
    return int(std::lround(stored * double(textHeight) / 13.0));
}

// Doubled ampersands are parked as \x01 first, so that removing the single ones cannot touch them:
// "R&&D" ends as "R&D", while "&Fermer" ends as "Fermer".
QString shownText(QString caption)
{
    // What a label shows of a caption with access keys.
    return caption.replace("&&", "\x01").remove('&').replace('\x01', '&');
}

// Wide enough for the shown text, to the pixel that its last glyph reaches.
bool isSizedToText(QSize size, const QFontMetrics& metrics, const QString& shown)
{
    // With an advance of 32, widths of 32 and 33 pass, while 31 and 34 fail. The height must match
    // one text line exactly.
    const int advance = metrics.horizontalAdvance(shown);
    return size.height() == metrics.height() && size.width() >= advance && size.width() <= advance + 1;
}

// Where a label drawn in a room of the given size, with nothing behind it,
// leaves ink.
QRect inkOf(AccessLabel& label, QSize room)
{
    // The label keeps this size afterwards, so a caller that needs the label's own size has to
    // read it before the call.
    label.resize(room);
    QImage drawn(room, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    // The empty flags matter: by default render() also paints the widget's background, which could
    // turn every pixel into ink.
    label.render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
    // Starts as a null rectangle and grows to the bounding box of all pixels that are not fully
    // transparent. It stays null if nothing was drawn.
    QRect ink;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (qAlpha(drawn.pixel(x, y)) != 0)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// Shows the form but does not wait for it; a test that needs it exposed or active waits for that
// itself.
struct ShownForm {
    std::unique_ptr<TForm1> form;
    explicit ShownForm(const QFont& font = TForm1::storedFont())
        : form(std::make_unique<TForm1>(font))
    {
        form->show();
    }
};

}  // namespace

class WindowLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void controlPlaceSizeAndText_data();
    void controlPlaceSizeAndText();
    void windowGeometryAndCaption_data();
    void windowGeometryAndCaption();
    void otherFontReallyHasAnotherHeight();
    void listBoxSettings_data();
    void listBoxSettings();
    void bitmapButtons_data();
    void bitmapButtons();
    void speedButtonsNeverTakeFocus();
    void editBoxesHaveNoLengthLimit();
    void labelShowsAmpersandAsUnderline_data();
    void labelShowsAmpersandAsUnderline();
    void labelShowsItsWholeTextAfterAChange_data();
    void labelShowsItsWholeTextAfterAChange();
    void labelHoldsAllItsInk_data();
    void labelHoldsAllItsInk();
    void labelExpandsTabs();
    void labelShowingNothingIsASpaceWide_data();
    void labelShowingNothingIsASpaceWide();
    void captionRoomEndsAtTheControlOnItsRow_data();
    void captionRoomEndsAtTheControlOnItsRow();
    void imageShowsPictureAtNaturalSizeFromTopLeft();
    void stateAtStart();
    void initialFocusOnListBox();
    void tabOrder();
    void scrollBarsWhenSmallerControlsStay();
    void menuHasUndoThenAbout();
    void closeBoxClosesWithoutQuestion();
};

void WindowLayoutTest::controlPlaceSizeAndText_data()
{
    QTest::addColumn<int>("fontPixels");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("sizedToText");

    struct Row {
        const char* name;
        const char* className;
        // Place and size at a text height of 13, with the place relative to the central widget.
        QRect stored;
        // Null for the picture box and the list, whose text the test does not compare.
        const char* text;
        // True where the label takes its size from its text. The stored width and height are then
        // left out of the check, and only the place is compared.
        bool sizedToText;
    };
    const Row rows[] = {
        {"UpBttn", "SpeedButton", {288, 152, 65, 41}, "Up", false},
        {"DownBttn", "SpeedButton", {288, 248, 65, 41}, "Down", false},
        {"Image1", "PictureBox", {392, 24, 489, 425}, nullptr, false},
        {"Label1", "AccessLabel", {352, 480, 32, 13}, "Prefix :", true},
        {"Label2", "AccessLabel", {352, 520, 32, 13}, "Suffix :", true},
        {"Label3", "AccessLabel", {32, 552, 54, 13}, "Current dir :", true},
        {"infoLbl", "AccessLabel", {104, 552, 3, 13}, "", true},
        {"Label4", "AccessLabel", {32, 584, 51, 13}, "Total files :", true},
        {"totLbl", "AccessLabel", {88, 584, 3, 13}, "", true},
        {"ListBox1", "FileListView", {16, 16, 241, 521}, nullptr, false},
        {"renameBttn", "BitmapButton", {576, 472, 105, 25}, "Rename !", false},
        {"BitBtn2", "BitmapButton", {744, 560, 121, 33}, "&Fermer", false},
        {"rmBttn", "BitmapButton", {272, 344, 97, 41}, "Remove", false},
        {"prefixEdt", "QLineEdit", {392, 472, 121, 21}, "", false},
        {"suffixEdt", "QLineEdit", {392, 512, 121, 21}, ".jpeg", false},
    };
    for (const int pixels : {11, 22})
        for (const Row& row : rows)
            QTest::addRow("%dpx %s", pixels, row.name)
                << pixels << row.name << row.className << row.stored
                << (row.text ? QString(row.text) : QString()) << row.sizedToText;
}

void WindowLayoutTest::controlPlaceSizeAndText()
{
    QFETCH(int, fontPixels);
    QFETCH(QString, name);
    QFETCH(QString, className);
    QFETCH(QRect, stored);
    QFETCH(QString, text);
    QFETCH(bool, sizedToText);

    const QFont font = fontOfPixelSize(fontPixels);
    ShownForm shown(font);
    TForm1& form = *shown.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* control = form.findChild<QWidget*>(name);
    QVERIFY(control);
    // The meta-object names the control's actual class, so a plain base class widget in its place
    // would fail.
    QCOMPARE(control->metaObject()->className(), className.toLatin1());

    const int h = QFontMetrics(font).height();
    QCOMPARE(form.textHeight(), h);
    // mapTo() adds up the offsets of all widgets in between, so the place is right however deep
    // the control is nested. At a text height of 26, UpBttn, stored at (288, 152), is expected at
    // (576, 304).
    const QPoint client = control->mapTo(form.centralWidget(), QPoint(0, 0));
    QCOMPARE(client, QPoint(expectedScale(stored.x(), h), expectedScale(stored.y(), h)));

    if (sizedToText) {
        // An empty label is expected to be one space wide rather than to vanish. Other captions
        // are measured without their access key markers, which take up no room.
        const QString measured = text.isEmpty() ? QStringLiteral(" ") : shownText(text);
        QVERIFY2(isSizedToText(control->size(), QFontMetrics(font), measured),
                 qPrintable(QString("%1x%2, text %3 wide").arg(control->width()).arg(control->height()).arg(QFontMetrics(font).horizontalAdvance(measured))));
    } else {
        QCOMPARE(control->size(), QSize(expectedScale(stored.width(), h), expectedScale(stored.height(), h)));
    }

    if (auto* label = qobject_cast<AccessLabel*>(control))
        QCOMPARE(label->text(), text);
    else if (auto* button = qobject_cast<QAbstractButton*>(control))
        QCOMPARE(button->text(), text);
    else if (auto* edit = qobject_cast<QLineEdit*>(control))
        QCOMPARE(edit->text(), text);
    // The controls have to take on the font given to the form, not the application's default.
    QCOMPARE(control->font().pixelSize(), fontPixels);
}

void WindowLayoutTest::windowGeometryAndCaption_data()
{
    QTest::addColumn<int>("fontPixels");
    QTest::newRow("stored font") << 11;
    QTest::newRow("font of another height") << 22;
}

void WindowLayoutTest::windowGeometryAndCaption()
{
    QFETCH(int, fontPixels);
    const QFont font = fontOfPixelSize(fontPixels);
    // Only the size scales with this height, from 933 by 659 at 13 to 1866 by 1318 at 26. The
    // window's place on the screen is the same for both fonts.
    const int h = QFontMetrics(font).height();
    ShownForm shown(font);
    TForm1& form = *shown.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.windowTitle(), QString("Quillmark v1.0"));
    // The offscreen platform has no frame, so outer and inner size agree.
    QCOMPARE(form.frameGeometry(), QRect(257, 138, expectedScale(933, h), expectedScale(659, h)));
    // Client coordinates start below the menu bar.
    QCOMPARE(form.centralWidget()->y(), form.MainMenu1->geometry().bottom() + 1);
    // Together with the check above, this puts the origin of the client area at the left edge,
    // directly under the menu bar.
    QCOMPARE(form.centralWidget()->x(), 0);
}

void WindowLayoutTest::otherFontReallyHasAnotherHeight()
{
    // Without this the scaled rows above would prove nothing.
    QVERIFY(QFontMetrics(fontOfPixelSize(22)).height() != 13);
    // The two fonts must also differ from each other, or both sets of rows would test one and the
    // same layout.
    QVERIFY(QFontMetrics(fontOfPixelSize(22)).height() != QFontMetrics(fontOfPixelSize(11)).height());
}

void WindowLayoutTest::listBoxSettings_data()
{
    QTest::addColumn<int>("fontPixels");
    QTest::newRow("stored font") << 11;
    QTest::newRow("font of another height") << 22;
}

void WindowLayoutTest::listBoxSettings()
{
    QFETCH(int, fontPixels);
    const QFont font = fontOfPixelSize(fontPixels);
    const int h = QFontMetrics(font).height();
    ShownForm shown(font);
    FileListView* list = shown.form->ListBox1;
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QCOMPARE(list->textElideMode(), Qt::ElideNone);
    QCOMPARE(list->model()->rowCount(), 0);
    QCOMPARE(list->itemHeight(), expectedScale(13, h));

    // Not sorted: entries stay in the order they came; a long one is cut
    // at the edge, nothing scrolls sideways.
    const std::string longName(400, 'w');
    // The paths are added inside changeList(), and the view's model has to show them afterwards.
    // Each row holds the file name alone, without "/p/".
    list->changeList([&] { shown.form->fileList.addDropped({"/p/zeta.jpg", "/p/" + longName, "/p/alpha.jpg"}); });
    QCOMPARE(list->model()->rowCount(), 3);
    QCOMPARE(list->model()->index(0, 0).data().toString(), QString("zeta.jpg"));
    QCOMPARE(list->model()->index(2, 0).data().toString(), QString("alpha.jpg"));
    QCOMPARE(list->visualRect(list->model()->index(0, 0)).height(), expectedScale(13, h));
    // Row 1 begins exactly one item height down, so there is neither spacing between the rows nor
    // a margin above the first.
    QCOMPARE(list->visualRect(list->model()->index(1, 0)).top(), expectedScale(13, h));
    // A maximum of 0 means there is nothing to scroll to, even with a name of 400 letters in the
    // list.
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
}

void WindowLayoutTest::bitmapButtons_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::newRow("renameBttn") << "renameBttn" << int(BitmapButton::Ok);
    QTest::newRow("BitBtn2") << "BitBtn2" << int(BitmapButton::Close);
    QTest::newRow("rmBttn") << "rmBttn" << int(BitmapButton::Abort);
}

void WindowLayoutTest::bitmapButtons()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    TForm1 form;
    auto* button = form.findChild<BitmapButton*>(name);
    QVERIFY(button);
    QCOMPARE(int(button->kind()), kind);
    QCOMPARE(button->iconSize(), QSize(18, 18));
    QVERIFY(!button->icon().isNull());
    const QImage normal = button->icon().pixmap(QSize(18, 18), QIcon::Normal).toImage();
    const QImage greyed = button->icon().pixmap(QSize(18, 18), QIcon::Disabled).toImage();
    QCOMPARE(normal.size(), QSize(18, 18));
    // The icon must have a look of its own for the disabled state, not the same picture twice.
    QVERIFY(normal != greyed);
    // Of the three kinds only Ok makes its button the default one, which here is renameBttn.
    QCOMPARE(button->isDefault(), kind == BitmapButton::Ok);
    QVERIFY(!button->isCheckable());
}

void WindowLayoutTest::speedButtonsNeverTakeFocus()
{
    ShownForm shown;
    TForm1& form = *shown.form;
    QVERIFY(QTest::qWaitForWindowActive(&form));
    for (SpeedButton* button : {form.UpBttn, form.DownBttn}) {
        QCOMPARE(button->focusPolicy(), Qt::NoFocus);
        // The policy alone is not enough: code that runs on the click could move the focus as
        // well, so a real click is tried too.
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), form.ListBox1);
    }
}

void WindowLayoutTest::editBoxesHaveNoLengthLimit()
{
    TForm1 form;
    const QString longText(40000, 'x');
    for (QLineEdit* edit : {form.prefixEdt, form.suffixEdt}) {
        // A QLineEdit holds at most 32767 characters by default and cuts off the rest. The 40000
        // characters used here come back whole only if that limit was raised.
        QCOMPARE(edit->maxLength(), INT_MAX);
        edit->setText(longText);
        QCOMPARE(edit->text(), longText);
    }
}

void WindowLayoutTest::labelShowsAmpersandAsUnderline_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::newRow("folder with ampersand") << "/home/R&D/" << "/home/RD/";
    QTest::newRow("doubled ampersand") << "/home/R&&D/" << "/home/R&D/";
    QTest::newRow("plain") << "/home/photos/" << "/home/photos/";
}

void WindowLayoutTest::labelShowsAmpersandAsUnderline()
{
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    TForm1 form;
    form.infoLbl->setText(caption);
    QVERIFY(isSizedToText(form.infoLbl->size(), form.infoLbl->fontMetrics(), shown));

    // The underlined letter leaves ink below the baseline where the plain
    // text has none.
    AccessLabel plain(form.infoLbl->parentWidget());
    // Doubling each ampersand makes this label draw the shown text literally, with no underlined
    // letter. It has the same parent as infoLbl, and being declared after the form it is destroyed
    // before that parent.
    plain.setText(QString(shown).replace("&", "&&"));
    const QImage withKey = form.infoLbl->grab().toImage();
    const QImage without = plain.grab().toImage();
    // Images of different sizes compare as unequal, so the sizes are checked first; otherwise the
    // next check could pass for the wrong reason.
    QCOMPARE(withKey.size(), without.size());
    // A single ampersand underlines a letter, so the images must differ. With none, or with a
    // doubled one that counts as 2, they must be equal.
    QCOMPARE(withKey != without, caption.count('&') == 1);
}

void WindowLayoutTest::labelShowsItsWholeTextAfterAChange_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("pixelsBefore");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("pixelsAfter");

    // Two digits swapped should leave the size as it was, so this row shows whether the label
    // repaints when no resize makes it do so.
    QTest::newRow("a new text of the same width") << "12" << 11 << "21" << 11;
    QTest::newRow("a wider text") << "1" << 11 << "/photos/trip/" << 11;
    QTest::newRow("a larger font") << "/photos/" << 11 << "/photos/" << 22;
    QTest::newRow("a smaller font") << "/photos/" << 22 << "/photos/" << 11;
}

// What is on the screen after the change is what a label made with the new
// text and font shows, and the label is sized to it.
void WindowLayoutTest::labelShowsItsWholeTextAfterAChange()
{
    QFETCH(QString, before);
    QFETCH(int, pixelsBefore);
    QFETCH(QString, after);
    QFETCH(int, pixelsAfter);
    QWidget host;
    host.resize(400, 200);
    AccessLabel label(&host);
    label.move(10, 10);
    label.setFont(fontOfPixelSize(pixelsBefore));
    label.setText(before);
    // The reference label stands further down in the same window, so both are painted on the same
    // background.
    AccessLabel expected(&host);
    expected.move(10, 100);
    expected.setFont(fontOfPixelSize(pixelsAfter));
    expected.setText(after);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    // Reads the pixels from the screen instead of calling grab() on the label, which would paint
    // it afresh and hide a missing update. Places are relative to the host window, and the
    // conversion gives all images one format to compare.
    const auto screenAt = [&host](QPoint at, QSize size) {
        return host.screen()
            ->grabWindow(host.winId(), at.x(), at.y(), size.width(), size.height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto onScreen = [&](const QWidget& widget, QSize size) { return screenAt(widget.pos(), size); };
    // The old text is on the screen before it changes.
    const QImage blank = screenAt(QPoint(10, 150), label.size());
    // The blank image comes from below both labels. Waiting until the label differs from it makes
    // sure the old text was painted; otherwise the first paint could already show the new text and
    // prove nothing about the change.
    QTRY_VERIFY(onScreen(label, label.size()) != blank);

    // Only the setter for the value that differs is called, so each row tests a text change or a
    // font change on its own.
    if (pixelsAfter != pixelsBefore)
        label.setFont(fontOfPixelSize(pixelsAfter));
    if (after != before)
        label.setText(after);
    QVERIFY(isSizedToText(label.size(), QFontMetrics(label.font()), after));
    // Both pictures have the size of the reference label, so text that is cut off or left over
    // within that area shows as a difference. The repaint comes through the event loop, hence the
    // polling.
    QTRY_COMPARE(onScreen(label, expected.size()), onScreen(expected, expected.size()));
}

// Texts that no caption has, but a folder's name may: the label is as large
// as what it draws, so nothing beside it covers a pixel of the text.
void WindowLayoutTest::labelHoldsAllItsInk_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("italic");
    QTest::newRow("plain") << "/photos/" << false;
    // A tab is drawn to the next stop, one every eight widths of an x,
    // where QFontMetrics measures it to one every 80 pixels.
    QTest::newRow("tab") << "/photos/a\tb/" << false;
    QTest::newRow("tab after a long text") << "/photos/a trip to the sea\tb/" << false;
    // A slanted glyph can reach past its advance width, so a label only as wide as the advance
    // would cut it off.
    QTest::newRow("slanted last glyph") << "/photos/elf" << true;
    QTest::newRow("several lines") << "/photos/\nthe second line, longer/" << false;
    // The widest line has to set the width, whether it comes first or last.
    QTest::newRow("several lines, the first longer") << "/the first line, longer/\nb/" << false;
    QTest::newRow("tab on the second line") << "/a/\nb\tc/" << false;
}

void WindowLayoutTest::labelHoldsAllItsInk()
{
    QFETCH(QString, text);
    QFETCH(bool, italic);
    QFont font = fontOfPixelSize(11);
    font.setItalic(italic);
    AccessLabel label;
    label.setFont(font);
    label.setText(text);
    // Taken before inkOf() resizes the label. The label fits itself to its text without a layout
    // or a show. A fitted size of 50 by 13 is later drawn in a room of 190 by 79, so ink beyond
    // the fitted size is caught instead of clipped.
    const QSize fitted = label.size();
    QCOMPARE(fitted, label.sizeHint());
    // Drawn in a room far larger than its own.
    const QRect ink = inkOf(label, fitted * 3 + QSize(40, 40));
    QVERIFY(!ink.isEmpty());
    const QString sizes = QStringLiteral("ink %1,%2 %3x%4 in a label of %5x%6")
                              .arg(ink.x()).arg(ink.y()).arg(ink.width()).arg(ink.height())
                              .arg(fitted.width()).arg(fitted.height());
    // QRect::right() is the last inked column, not the one after it. Ink in columns 0 to 49
    // therefore needs a width of at least 50, and the check that follows accepts 51 at most.
    QVERIFY2(QRect(QPoint(0, 0), fitted).contains(ink), qPrintable(sizes));
    // Nor wider than it by more than a pixel of the last glyph's margin: the
    // room beyond belongs to the control beside it.
    QVERIFY2(fitted.width() <= ink.right() + 1 + 1, qPrintable(sizes));
}

// Tabs line up what follows them, as in a caption of the first build.
void WindowLayoutTest::labelExpandsTabs()
{
    const auto rightEdgeOfInk = [](const QString& text) {
        AccessLabel label;
        label.setFont(fontOfPixelSize(11));
        label.setText(text);
        return inkOf(label, label.size()).right();
    };
    // Both "a" and "abc" end before the first tab stop, so the x after the tab has to land in the
    // same column.
    QCOMPARE(rightEdgeOfInk("a\tx"), rightEdgeOfInk("abc\tx"));
    // Rules out a tab drawn as a single space: the x would then stand further left than the one in
    // "abc x".
    QVERIFY(rightEdgeOfInk("a\tx") > rightEdgeOfInk("abc x"));
}

// As the first build's empty labels: a line high and a space wide, also
// where the text is a lone ampersand, which marks nothing.
void WindowLayoutTest::labelShowingNothingIsASpaceWide_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("lone ampersand") << "&";
}

void WindowLayoutTest::labelShowingNothingIsASpaceWide()
{
    QFETCH(QString, text);
    AccessLabel label;
    label.setFont(fontOfPixelSize(11));
    label.setText(text);
    const QFontMetrics metrics(label.font());
    // Compared exactly, without the spare pixel that isSizedToText() accepts.
    QCOMPARE(label.size(), QSize(metrics.horizontalAdvance(QLatin1Char(' ')), metrics.height()));
}

// A caption 13 pixels high at (10, 20): rows 20 to 32. A control that shares
// one pixel row with it, its last or its first, stands in its way.
void WindowLayoutTest::captionRoomEndsAtTheControlOnItsRow_data()
{
    QTest::addColumn<QList<QRect>>("controls");
    QTest::addColumn<int>("room");  // 0: the caption has no control beside it
    // The room runs from the caption's left edge to the control's left edge, 50 - 10 = 40, and
    // does not depend on the caption's own width of 32.
    QTest::newRow("beside") << QList<QRect>{{50, 20, 30, 13}} << 40;
    QTest::newRow("nearest of two") << QList<QRect>{{60, 18, 30, 21}, {90, 20, 30, 13}} << 50;
    // The same two controls created in the opposite order. The nearest must win, with 60 - 10 =
    // 50, rather than the first or last child.
    QTest::newRow("nearest of two, made last") << QList<QRect>{{90, 20, 30, 13}, {60, 18, 30, 21}} << 50;
    // This control covers rows 8 to 20 and so shares row 20 with the caption. Moved up by one it
    // covers 7 to 19 and no longer counts.
    QTest::newRow("its bottom row the caption's top row") << QList<QRect>{{50, 8, 30, 13}} << 40;
    QTest::newRow("its top row the caption's bottom row") << QList<QRect>{{50, 32, 30, 13}} << 40;
    QTest::newRow("just above") << QList<QRect>{{50, 7, 30, 13}} << 0;
    QTest::newRow("just below") << QList<QRect>{{50, 33, 30, 13}} << 0;
    QTest::newRow("to its left") << QList<QRect>{{0, 20, 8, 13}} << 0;
    // A control that starts at the caption's own left edge is not beside it, although the two
    // overlap.
    QTest::newRow("from its own left edge") << QList<QRect>{{10, 20, 8, 13}} << 0;
}

void WindowLayoutTest::captionRoomEndsAtTheControlOnItsRow()
{
    QFETCH(QList<QRect>, controls);
    QFETCH(int, room);
    QWidget area;
    auto* caption = new AccessLabel(&area);
    caption->setText(QStringLiteral("Prefix :"));
    // Set after the text, because the label resizes itself when its text changes and would replace
    // the 32 by 13 pixels that the rows count on.
    caption->setGeometry(10, 20, 32, 13);
    for (const QRect& place : controls)
        (new QWidget(&area))->setGeometry(place);
    const std::vector<CaptionRoom> rooms = captionRooms(area);
    // A caption with nothing beside it gets no entry at all, rather than an entry with a room of
    // 0.
    if (room == 0) {
        QVERIFY(rooms.empty());
    } else {
        QCOMPARE(rooms.size(), size_t(1));
        QCOMPARE(rooms.front().caption, QStringLiteral("Prefix :"));
        QCOMPARE(rooms.front().room, room);
    }
}

void WindowLayoutTest::imageShowsPictureAtNaturalSizeFromTopLeft()
{
    TForm1 form;
    PictureBox* image = form.Image1;
    QVERIFY(!image->hasPicture());
    // Sampled before there is a picture, as the reference for all later checks. The opposite
    // corner must have the same colour.
    const QColor background = image->grab().toImage().pixelColor(0, 0);
    const QImage blank = image->grab().toImage();
    QCOMPARE(blank.pixelColor(blank.width() - 1, blank.height() - 1), background);

    // At its natural size the picture covers columns 0 to 19 and rows 0 to 9. Pixel (19, 9) is
    // then its last, and (20, 9) and (19, 10) are the first outside it, so stretching or centring
    // would show.
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const QSize before = image->size();
    image->setPicture(picture);
    const QImage shown = image->grab().toImage();
    // The box must not adapt to its picture, neither when one is set nor when it is cleared.
    QCOMPARE(image->size(), before);
    QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(19, 9), QColor(Qt::red));
    QCOMPARE(shown.pixelColor(20, 9), background);
    QCOMPARE(shown.pixelColor(19, 10), background);

    image->clearPicture();
    QCOMPARE(image->grab().toImage().pixelColor(0, 0), background);
    QCOMPARE(image->size(), before);
}

void WindowLayoutTest::stateAtStart()
{
    TForm1 form;
    QCOMPARE(form.fileList.count(), 0);
    QCOMPARE(form.ListBox1->model()->rowCount(), 0);
    QCOMPARE(form.infoLbl->text(), QString());
    QCOMPARE(form.totLbl->text(), QString());
    QCOMPARE(form.prefixEdt->text(), QString());
    QCOMPARE(form.suffixEdt->text(), QString(".jpeg"));
    // A disabled widget cannot take the focus, so tests that need this button in the tab walk
    // enable it first.
    QVERIFY(!form.rmBttn->isEnabled());
    QVERIFY(form.renameBttn->isEnabled());
    QVERIFY(!form.Image1->hasPicture());
    QVERIFY(form.acceptDrops());
}

void WindowLayoutTest::initialFocusOnListBox()
{
    ShownForm shown;
    // QApplication::focusWidget() is null while no window of the application is active, so the
    // wait has to come first.
    QVERIFY(QTest::qWaitForWindowActive(shown.form.get()));
    QCOMPARE(QApplication::focusWidget(), shown.form->ListBox1);
}

void WindowLayoutTest::tabOrder()
{
    ShownForm shown;
    TForm1& form = *shown.form;
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Remove starts disabled and so is left out of the tab walk until enabled.
    const auto walk = [&](int steps) {
        QStringList names;
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            names << QApplication::focusWidget()->objectName();
        }
        return names;
    };
    QCOMPARE(QApplication::focusWidget(), form.ListBox1);
    QCOMPARE(walk(5), QStringList({"renameBttn", "BitBtn2", "prefixEdt", "suffixEdt", "ListBox1"}));
    form.rmBttn->setEnabled(true);
    QCOMPARE(walk(6), QStringList({"renameBttn", "BitBtn2", "rmBttn", "prefixEdt", "suffixEdt", "ListBox1"}));
    // One step back from the first control wraps round to the last one.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget()->objectName(), QString("suffixEdt"));
}

void WindowLayoutTest::scrollBarsWhenSmallerControlsStay()
{
    ShownForm shown;
    TForm1& form = *shown.form;
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto* scroll = qobject_cast<QScrollArea*>(form.centralWidget());
    QVERIFY(scroll);
    QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    QVERIFY(!scroll->verticalScrollBar()->isVisible());
    const QRect image = form.Image1->geometry();

    form.resize(500, 400);
    // The bars appear only after the resize has been processed, so the first is polled for; the
    // second is expected along with it.
    QTRY_VERIFY(scroll->horizontalScrollBar()->isVisible());
    QVERIFY(scroll->verticalScrollBar()->isVisible());
    // The scroll range reaches the far edges of the controls.
    scroll->horizontalScrollBar()->setValue(scroll->horizontalScrollBar()->maximum());
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // Scrolled fully to the right, the right edge of Image1 must meet the viewport's edge, with no
    // margin. It is the rightmost control: 392 + 489 = 881, against 744 + 121 = 865 for BitBtn2.
    const QPoint imageRight = form.Image1->mapTo(scroll->viewport(), QPoint(image.width(), 0));
    QCOMPARE(imageRight.x(), scroll->viewport()->width());
    // Label4 reaches lowest, to 584 + 13 = 597 in stored pixels, against 560 + 33 = 593 for
    // BitBtn2.
    const QPoint labelBottom = form.Label4->mapTo(scroll->viewport(), QPoint(0, form.Label4->height()));
    QCOMPARE(labelBottom.y(), scroll->viewport()->height());

    form.resize(1200, 900);
    QTRY_VERIFY(!scroll->horizontalScrollBar()->isVisible());
    // Scrolling and resizing move the surface that holds the controls, so the picture box keeps
    // its place and size within it.
    QCOMPARE(form.Image1->geometry(), image);
}

void WindowLayoutTest::menuHasUndoThenAbout()
{
    TForm1 form;
    QCOMPARE(form.MainMenu1, form.menuBar());
    // Inside the window, so that client coordinates start below it everywhere.
    QVERIFY(!form.MainMenu1->isNativeMenuBar());
    // The list comparison fixes the number of entries as well as their order.
    QCOMPARE(form.MainMenu1->actions(), (QList<QAction*>{form.Undo1, form.About1}));
    QCOMPARE(form.Undo1->text(), QString("Undo rename"));
    QCOMPARE(form.Undo1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QVERIFY(!form.Undo1->isEnabled());
    // Without a submenu the entry acts directly when it is chosen, instead of opening a list.
    QVERIFY(!form.Undo1->menu());
    QCOMPARE(form.About1->text(), QString("About"));
    QVERIFY(!form.About1->menu());
}

void WindowLayoutTest::closeBoxClosesWithoutQuestion()
{
    ShownForm shown;
    QVERIFY(QTest::qWaitForWindowExposed(shown.form.get()));
    // close() returns false when the close event is ignored, so a handler that refuses to close
    // fails the test here.
    QVERIFY(shown.form->close());
    QVERIFY(!shown.form->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(WindowLayoutTest)
#include "window_layout_test.moc"
