#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <sys/types.h>

// The window of a program that someone else started (a launcher, a file
// manager), seen and worked from outside as a user does: what it shows is
// read off its accessibility tree, as a screen reader reads it, and it is
// clicked and typed into through the X server with xdotool.
class LaunchedWindow {
public:
    // `reader` is atspi_reader.py; `env` the session that the program runs
    // in: its bus (where the accessibility bus is found) and its DISPLAY.
    LaunchedWindow(const QString& reader, const QProcessEnvironment& env);
    ~LaunchedWindow();
    LaunchedWindow(const LaunchedWindow&) = delete;
    LaunchedWindow& operator=(const LaunchedWindow&) = delete;

    // Waits for the list to hold `names`, in this order; false with what
    // it showed.
    bool awaitList(const QStringList& names, QString* fault);
    // What the label named `name` reads, in the tree that awaitList saw.
    QString labelReading(const QString& name) const;
    // Types `prefix` into the Prefix box, clicks Rename and waits for the
    // box that ends the run; its text.
    bool rename(const QString& prefix, QString* boxText, QString* fault);
    // The arguments that the program was started with, after its name, as
    // the launcher gave them; empty while no window shows.
    QStringList arguments() const;
    // Ends the program, whose window it is.
    void close();

private:
    // The processes that own a window of the program.
    QList<pid_t> owners() const;
    QJsonObject read(QString* fault) const;
    bool clickOn(const QString& role, const QString& name, QString* fault);

    QString reader_;
    QProcessEnvironment env_;
    QJsonObject tree_;
};

// The first node at or below `node` of `role` and `name`; empty if none.
QJsonObject findAccessible(const QJsonObject& node, const QString& role, const QString& name);
// Runs xdotool in `env` (its DISPLAY) with `args`; its output in `output`.
bool runXdotool(const QProcessEnvironment& env, const QStringList& args, QByteArray* output = nullptr);
