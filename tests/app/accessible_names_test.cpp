// What a screen reader hears for each control: the caption beside it, and
// for the value labels what they show.

#include "app/access_label.h"
#include "app/file_list_view.h"
#include "app/main.h"
#include "app/quillmark_application.h"

#include <QAccessible>
#include <QLineEdit>
#include <QtTest>

#include <functional>

using ControlOf = std::function<QWidget*(const TForm1&)>;
Q_DECLARE_METATYPE(ControlOf)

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
    QTest::addColumn<ControlOf>("control");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");

    QTest::newRow("prefixEdt") << ControlOf([](const TForm1& f) -> QWidget* { return f.prefixEdt; })
                               << QAccessible::EditableText << "Prefix";
    QTest::newRow("suffixEdt") << ControlOf([](const TForm1& f) -> QWidget* { return f.suffixEdt; })
                               << QAccessible::EditableText << "Suffix";
    QTest::newRow("ListBox1") << ControlOf([](const TForm1& f) -> QWidget* { return f.ListBox1; })
                              << QAccessible::List << "Files";
    QTest::newRow("infoLbl") << ControlOf([](const TForm1& f) -> QWidget* { return f.infoLbl; })
                             << QAccessible::StaticText << "Current dir";
    QTest::newRow("totLbl") << ControlOf([](const TForm1& f) -> QWidget* { return f.totLbl; })
                            << QAccessible::StaticText << "Total files";
    QTest::newRow("Label1, a caption") << ControlOf([](const TForm1& f) -> QWidget* { return f.Label1; })
                                       << QAccessible::StaticText << "Prefix :";
}

// Also once the window has filled the labels: the names stay the captions.
void AccessibleNamesTest::eachControlIsNamedByItsCaption()
{
    QFETCH(ControlOf, control);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    TForm1 form;
    form.show();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control(form));
    QVERIFY(accessible && accessible->isValid());
    QCOMPARE(accessible->role(), role);
    QCOMPARE(accessible->text(QAccessible::Name), name);

    form.infoLbl->setText(QStringLiteral("/photos/trip/"));
    form.totLbl->setText(QStringLiteral("3"));
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

void AccessibleNamesTest::labelsReadWhatTheyShow_data()
{
    QTest::addColumn<ControlOf>("control");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("read");

    const ControlOf info = [](const TForm1& f) -> QWidget* { return f.infoLbl; };
    const ControlOf total = [](const TForm1& f) -> QWidget* { return f.totLbl; };
    QTest::newRow("the count") << total << "3" << "3";
    QTest::newRow("a folder") << info << "/photos/trip/" << "/photos/trip/";
    QTest::newRow("a folder with an ampersand, shown as an underline")
        << info << "/photos/rock&roll/" << "/photos/rockroll/";
    QTest::newRow("a folder with two ampersands, shown as one")
        << info << "/photos/rock&&roll/" << "/photos/rock&roll/";
    QTest::newRow("the index") << info << "1" << "1";
}

// The name says what a value label is, its value and description what it
// shows now.
void AccessibleNamesTest::labelsReadWhatTheyShow()
{
    QFETCH(ControlOf, control);
    QFETCH(QString, shown);
    QFETCH(QString, read);
    TForm1 form;
    auto* label = static_cast<AccessLabel*>(control(form));
    const QString name = label->accessibleName();
    label->setText(shown);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
    QCOMPARE(accessible->text(QAccessible::Value), read);
    QCOMPARE(accessible->text(QAccessible::Description), read);
}

int main(int argc, char** argv)
{
    QuillmarkApplication app(argc, argv);
    AccessibleNamesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "accessible_names_test.moc"
