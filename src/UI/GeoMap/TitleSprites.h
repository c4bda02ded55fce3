#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSizeF>
#include <QString>
#include <memory>

// How a map draws the titles beneath its markers: one line of text in a font and colour, with
// a halo that keeps it readable over land, sea and tiles, cut with "…" past a width.
struct TitleLook {
    QFont font;
    QColor color;
    QColor halo;
    double maxWidth = 160;   // of the text, logical pixels
    double haloWidth = 2;    // logical pixels around each glyph
    qreal dpr = 1;
    friend bool operator==(const TitleLook &, const TitleLook &) = default;
};

// The titles of one look, measured and drawn once per text and kept: a map shows the same few
// thousand place names again and again. Used from the GUI thread and the batch workers alike.
class TitleSprites {
public:
    explicit TitleSprites(const TitleLook &look) : m_look(look) {}

    const TitleLook &look() const { return m_look; }
    // The title's frame, halo included, in logical pixels.
    QSizeF size(const QString &text);
    // The text as shown: the title, or its beginning and "…".
    QString shownText(const QString &text);
    // The drawn title, at the look's device pixel ratio (size() * dpr).
    QImage image(const QString &text);

private:
    struct Entry {
        QString shown;
        QSizeF size;
        QImage image;
    };
    Entry &entry(const QString &text);  // with m_mutex held

    const TitleLook m_look;
    QMutex m_mutex;
    QHash<QString, Entry> m_entries;
};
