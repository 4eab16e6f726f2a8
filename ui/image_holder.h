#pragma once

#include "picture.h"

#include <QWidget>

// One of the hidden holders Image1..Image18: it owns one frame picture for the life of the
// program and is never shown, so it neither paints nor takes input.
class ImageHolder final : public QWidget {
    Q_OBJECT

public:
    ImageHolder(int j, QImage picture, QWidget* parent)
        : QWidget(parent)
        , m_picture(std::move(picture))
    {
        setObjectName(QStringLiteral("Image%1").arg(j));
        setGeometry(0, 0, m_picture.image.width(), m_picture.image.height());
        hide();
    }

    const anim::Picture& picture() const { return m_picture; }

private:
    anim::Picture m_picture;
};
