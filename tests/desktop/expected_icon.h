// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <array>
#include <string_view>

// What the program's icon must show, drawn by hand: a window with its outline (K, black), a navy
// title bar (N) with a red close box (R), a silver inside (S) and in it a grey-framed white pane
// (G, W), on a white ground. At 32 pixels every pixel of the 16-pixel drawing is a 2 × 2 block,
// but the thin grey line at the pane's left stays one pixel wide.
namespace expected_icon {

inline constexpr std::array<char const*, 16> at16 {
    "WWWWWWWWWWWWWWWW",
    "KKKKKKKKKKKKKKKK",
    "KNNNNNNNNNNNNNNK",
    "KNNNNNNNNNNNRRNK",
    "KNNNNNNNNNNNNNNK",
    "KSSSSSSSSSSSSSSK",
    "KSSSSSSSSSSSSSSK",
    "KSSGGGGGGGGGGSSK",
    "KSSGWWWWWWWWGSSK",
    "KSSGWWWWWWWWGSSK",
    "KSSGWWWWWWWWGSSK",
    "KSSGGGGGGGGGGSSK",
    "KSSSSSSSSSSSSSSK",
    "KSSSSSSSSSSSSSSK",
    "KKKKKKKKKKKKKKKK",
    "WWWWWWWWWWWWWWWW",
};

inline constexpr std::array<char const*, 32> at32 {
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
    "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK",
    "KKNNNNNNNNNNNNNNNNNNNNNNNNNNNNKK",
    "KKNNNNNNNNNNNNNNNNNNNNNNNNNNNNKK",
    "KKNNNNNNNNNNNNNNNNNNNNNNRRRRNNKK",
    "KKNNNNNNNNNNNNNNNNNNNNNNRRRRNNKK",
    "KKNNNNNNNNNNNNNNNNNNNNNNNNNNNNKK",
    "KKNNNNNNNNNNNNNNNNNNNNNNNNNNNNKK",
    "KKSSSSSSSSSSSSSSSSSSSSSSSSSSSSKK",
    "KKSSSSSSSSSSSSSSSSSSSSSSSSSSSSKK",
    "KKSSSSSSSSSSSSSSSSSSSSSSSSSSSSKK",
    "KKSSSSSSSSSSSSSSSSSSSSSSSSSSSSKK",
    "KKSSSSGGGGGGGGGGGGGGGGGGGGSSSSKK",
    "KKSSSSGGGGGGGGGGGGGGGGGGGGSSSSKK",
    "KKSSSSGWWWWWWWWWWWWWWWWWGGSSSSKK",
    "KKSSSSGWWWWWWWWWWWWWWWWWGGSSSSKK",
    "KKSSSSGWWWWWWWWWWWWWWWWWGGSSSSKK",
    "KKSSSSGWWWWWWWWWWWWWWWWWGGSSSSKK",
    "KKSSSSGWWWWWWWWWWWWWWWWWGGSSSSKK",
    "KKSSSSGWWWWWWWWWWWWWWWWWGGSSSSKK",
    "KKSSSSGGGGGGGGGGGGGGGGGGGGSSSSKK",
    "KKSSSSGGGGGGGGGGGGGGGGGGGGSSSSKK",
    "KKSSSSSSSSSSSSSSSSSSSSSSSSSSSSKK",
    "KKSSSSSSSSSSSSSSSSSSSSSSSSSSSSKK",
    "KKSSSSSSSSSSSSSSSSSSSSSSSSSSSSKK",
    "KKSSSSSSSSSSSSSSSSSSSSSSSSSSSSKK",
    "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK",
    "KKKKKKKKKKKKKKKKKKKKKKKKKKKKKKKK",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",
};

inline QRgb Colour(char letter)
{
    switch (letter) {
    case 'K':
        return qRgb(0, 0, 0);
    case 'N':
        return qRgb(0, 0, 128);
    case 'R':
        return qRgb(255, 0, 0);
    case 'S':
        return qRgb(192, 192, 192);
    case 'G':
        return qRgb(128, 128, 128);
    default:
        return qRgb(255, 255, 255);
    }
}

// In black and white, the window's outline, title bar and pane frame are black, the rest white.
inline QRgb Mono(char letter)
{
    return std::string_view("KNG").find(letter) != std::string_view::npos ? qRgb(0, 0, 0)
                                                                          : qRgb(255, 255, 255);
}

// The drawing as an RGB32 picture, in colour or in black and white.
template <std::size_t size>
QImage Picture(std::array<char const*, size> const& rows, bool mono = false)
{
    QImage image(static_cast<int>(size), static_cast<int>(size), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        std::string_view const row = rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < image.width(); ++x) {
            char const letter = row[static_cast<std::size_t>(x)];
            image.setPixel(x, y, mono ? Mono(letter) : Colour(letter));
        }
    }
    return image;
}

} // namespace expected_icon
