// What a screen reader hears for each control: the caption beside it.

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
                             << QAccessible::Client << "Current dir";
    QTest::newRow("totLbl") << ControlOf([](const TForm1& f) -> QWidget* { return f.totLbl; })
                            << QAccessible::Client << "Total files";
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

int main(int argc, char** argv)
{
    QuillmarkApplication app(argc, argv);
    AccessibleNamesTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "accessible_names_test.moc"
