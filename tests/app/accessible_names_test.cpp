// What a screen reader hears for each control: the caption beside it, and
// for the value labels what they show.

#include "app/controls/access_label.h"
#include "app/controls/file_list_view.h"
#include "app/window/main.h"
#include "app/window/quillmark_application.h"

#include <QAccessible>
#include <QLineEdit>
#include <QtTest>

namespace {

// The window's controls carry their field names as object names.
QWidget* control(const TForm1& form, const QString& name) { return form.findChild<QWidget*>(name); }

}  // namespace

class AccessibleNamesTest : public QObject {
    Q_OBJECT

private slots:
    void eachControlIsNamedByItsCaption_data();
    void eachControlIsNamedByItsCaption();
    void labelsReadWhatTheyShow_data();
    void labelsReadWhatTheyShow();
};

void AccessibleNamesTest::eachControlIsNamedByItsCaption_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");

    QTest::newRow("prefixEdt") << "prefixEdt" << QAccessible::EditableText << "Prefix";
    QTest::newRow("suffixEdt") << "suffixEdt" << QAccessible::EditableText << "Suffix";
    QTest::newRow("ListBox1") << "ListBox1" << QAccessible::List << "Files";
    QTest::newRow("infoLbl") << "infoLbl" << QAccessible::StaticText << "Current dir";
    QTest::newRow("totLbl") << "totLbl" << QAccessible::StaticText << "Total files";
    QTest::newRow("Label1, a caption") << "Label1" << QAccessible::StaticText << "Prefix :";
}

// Also once the window has filled the labels: the names stay the captions.
void AccessibleNamesTest::eachControlIsNamedByItsCaption()
{
    QFETCH(QString, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    TForm1 form;
    form.show();
    QWidget* widget = ::control(form, control);
    QVERIFY(widget);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible && accessible->isValid());
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name), name);

    form.infoLbl->setText(QStringLiteral("/photos/trip/"));
    form.totLbl->setText(QStringLiteral("3"));
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

void AccessibleNamesTest::labelsReadWhatTheyShow_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("description");

    QTest::newRow("the count") << "totLbl" << "3" << "Total files" << "3" << "3";
    QTest::newRow("a folder") << "infoLbl" << "/photos/trip/" << "Current dir" << "/photos/trip/"
                              << "/photos/trip/";
    QTest::newRow("a folder with an ampersand, shown as an underline")
        << "infoLbl" << "/photos/rock&roll/" << "Current dir" << "/photos/rockroll/" << "/photos/rockroll/";
    QTest::newRow("a folder with two ampersands, shown as one")
        << "infoLbl" << "/photos/rock&&roll/" << "Current dir" << "/photos/rock&roll/" << "/photos/rock&roll/";
    QTest::newRow("the index") << "infoLbl" << "1" << "Current dir" << "1" << "1";
    // Named by its caption, which a description would only read twice.
    QTest::newRow("a caption") << "Label1" << "Prefix :" << "Prefix :" << "Prefix :" << "";
}

// The name says what a value label is, its value and description what it
// shows now.
void AccessibleNamesTest::labelsReadWhatTheyShow()
{
    QFETCH(QString, control);
    QFETCH(QString, shown);
    QFETCH(QString, name);
    QFETCH(QString, read);
    QFETCH(QString, description);
    TForm1 form;
    auto* label = qobject_cast<AccessLabel*>(::control(form, control));
    QVERIFY(label);
    label->setText(shown);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Value), read);
    QCOMPARE(accessible->text(QAccessible::Description), description);
}

int main(int argc, char** argv)
{
    QuillmarkApplication app(argc, argv);
    AccessibleNamesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "accessible_names_test.moc"
