#pragma once

#include <QPushButton>

// A push button of a stock kind: the kind's glyph left of the caption and the
// kind's caption where none is given. An OK button is drawn as the default
// button; a Close button closes its window instead of doing anything else.
// Its keys are the window's (KeyRules).
class BitmapButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(Kind kind READ kind WRITE setKind)

public:
    enum Kind { Custom, Ok, Close, Abort };
    Q_ENUM(Kind)

    explicit BitmapButton(QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    void setKind(Kind kind);

    static QString stockCaption(Kind kind);

private:
    void closeWindowIfCloseKind();

    Kind kind_ = Custom;
};
