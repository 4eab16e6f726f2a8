// SPDX-License-Identifier: MIT
#pragma once

#include "base/sizes.h"
#include "window/picture.h"

#include <QWidget>
#include <functional>
#include <optional>

// One of the hidden holders Image1..Image18: it owns one frame picture for the life of the
// program and is never shown, so it neither paints nor takes input.
//
// The picture is decoded when it is first asked for. The window asks for Image1's picture before
// it is shown, and the start-up asks for the others one at a time with a pump after each, so the
// first frame is on screen after one decode instead of eighteen, and the window stays responsive
// while the rest are decoded.
class ImageHolder final : public QWidget {
    Q_OBJECT

public:
    static constexpr QSize picture_size { sizes::picture_width, sizes::picture_height };

    ImageHolder(int j, std::function<QImage(int j)> const& frames, QWidget* parent)
        : QWidget(parent)
        , m_j(j)
        , m_frames(frames)
    {
        setObjectName(QStringLiteral("Image%1").arg(j));
        setGeometry(QRect(QPoint(0, 0), picture_size));
        hide();
    }

    anim::Picture& picture()
    {
        if (!m_picture)
            m_picture.emplace(m_j - 1, m_frames(m_j));
        return *m_picture;
    }

private:
    int m_j;
    std::function<QImage(int j)> m_frames;
    std::optional<anim::Picture> m_picture;
};
