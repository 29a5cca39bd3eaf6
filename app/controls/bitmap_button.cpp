/*
 * Dresses a push button with the glyph and caption of its kind. The click is connected once, in
 * the constructor, and the kind is tested when the click arrives, so setKind() can be called again
 * without touching the connection.
 */
#include "app/controls/bitmap_button.h"

#include "app/controls/stock_glyphs.h"

#include <QIcon>

BitmapButton::BitmapButton(QWidget* parent) : QPushButton(parent)
{
    setIconSize(QSize(stock_glyphs::size, stock_glyphs::size));
    connect(this, &QAbstractButton::clicked, this, &BitmapButton::closeWindowIfCloseKind);
}

QString BitmapButton::stockCaption(Kind kind)
{
    switch (kind) {
    case Ok:
        return QStringLiteral("OK");
    case Close:
        return QStringLiteral("&Fermer");
    case Abort:
        return QStringLiteral("Abandon");
    case Custom:
        break;
    }
    return {};
}

void BitmapButton::setKind(Kind kind)
{
    kind_ = kind;
    // An OK button is the window's default button.
    setDefault(kind == Ok);
    switch (kind) {
    case Ok:
        setIcon(stock_glyphs::tick());
        break;
    case Close:
        setIcon(stock_glyphs::door());
        break;
    case Abort:
        setIcon(stock_glyphs::cross());
        break;
    case Custom:
        setIcon(QIcon());
        break;
    }
    // Fills only an empty caption: a button switched from Ok to Close keeps "OK".
    if (text().isEmpty())
        setText(stockCaption(kind));
}

void BitmapButton::closeWindowIfCloseKind()
{
    if (kind_ == Close)
        window()->close();
}
