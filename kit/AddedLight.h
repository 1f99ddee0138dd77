#pragma once

#include <QColor>
#include <QImage>
#include <QRgb>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Adds a colour of light to the pixels of a picture (ARGB32_Premultiplied) as a painter's Plus mode does
// where a shape covers part of a pixel: the sum capped at full, mixed with what was there by the share
// covered. For the shapes of light drawn straight into a frame's pixels.
class AddedLight {
public:
    // `strength`, out of 256, scales every coverage (a hairline's width); 256 leaves it as it is.
    AddedLight(QImage& target, const QColor& color, int strength)
        : m_bits(target.bits()), m_stride(target.bytesPerLine()), m_width(target.width()),
          m_height(target.height()), m_color(qPremultiply(color.rgba())), m_strength(strength)
    {
    }

    // Adds the colour at `coverage` (0 to 255, before the width's strength) to pixel (x, y), capped at
    // full, rounding as the painter's Plus mode does.
    Q_ALWAYS_INLINE void add(int x, int y, int coverage) const
    {
        if (uint(x) >= uint(m_width) || uint(y) >= uint(m_height))
            return;
        const uint share = uint(coverage * m_strength) >> 8;
        if (share != 0)
            blend(reinterpret_cast<QRgb*>(m_bits + y * m_stride)[x], share);
    }

    // The pixels of row `y`.
    QRgb* row(int y) const { return reinterpret_cast<QRgb*>(m_bits + y * m_stride); }

    // The same for `pixel`, one of a row's: for shapes checked to lie within the picture, whose pixels
    // then need no check of their own.
    Q_ALWAYS_INLINE void add(QRgb& pixel, int coverage) const
    {
        const uint share = uint(coverage * m_strength) >> 8;
        if (share != 0)
            blend(pixel, share);
    }

    // The same for `length` pixels from (x, y), all inside the picture, at one coverage. Inline, as most
    // runs are a pixel or two long.
    Q_ALWAYS_INLINE void addRun(int x, int y, int length, int coverage) const
    {
        const uint share = uint(coverage * m_strength) >> 8;
        if (share == 0 || length <= 0)
            return;
        QRgb* pixels = reinterpret_cast<QRgb*>(m_bits + y * m_stride) + x;
        if (share == 255) {
            addWhole(pixels, length, m_color);
            return;
        }
        for (int i = 0; i < length; ++i)
            blend(pixels[i], share);
    }

    // Adds premultiplied `light` wholly, each channel capped at full: the light of a shape that covers
    // the pixel.
    static Q_ALWAYS_INLINE void addWhole(QRgb& pixel, QRgb light)
    {
#if defined(__SSE2__)
        pixel = QRgb(
            _mm_cvtsi128_si32(_mm_adds_epu8(_mm_cvtsi32_si128(int(pixel)), _mm_cvtsi32_si128(int(light)))));
#else
        const auto capped = [](uint sum) { return (sum | (((sum >> 8) & 0x10001) * 0xff)) & 0xff00ff; };
        pixel = capped((pixel & 0xff00ff) + (light & 0xff00ff)) |
                capped(((pixel >> 8) & 0xff00ff) + ((light >> 8) & 0xff00ff)) << 8;
#endif
    }

    // The same along `length` pixels from `pixels`, four at a time where it can.
    static void addWhole(QRgb* pixels, int length, QRgb light)
    {
        int i = 0;
#if defined(__SSE2__)
        const __m128i four = _mm_set1_epi32(int(light));
        for (; i + 4 <= length; i += 4) {
            auto* at = reinterpret_cast<__m128i*>(pixels + i);
            _mm_storeu_si128(at, _mm_adds_epu8(_mm_loadu_si128(at), four));
        }
#endif
        for (; i < length; ++i)
            addWhole(pixels[i], light);
    }

private:
    Q_ALWAYS_INLINE void blend(QRgb& pixel, uint share) const
    {
#if defined(__SSE2__)
        // Each channel in sixteen bits: the sum capped at full, then sum × share plus before × (255 −
        // share), over 255, rounded. The mix is taken as before × 255 plus what the light adds × share,
        // the same number for one multiplication fewer. Only the low four channels count, so the share
        // need only be spread across those.
        const __m128i zero = _mm_setzero_si128();
        const __m128i packed = _mm_cvtsi32_si128(int(pixel));
        const __m128i before = _mm_unpacklo_epi8(packed, zero);
        const __m128i added = _mm_unpacklo_epi8(
            _mm_subs_epu8(_mm_adds_epu8(packed, _mm_cvtsi32_si128(int(m_color))), packed), zero);
        const __m128i mixed =
            _mm_add_epi16(_mm_sub_epi16(_mm_slli_epi16(before, 8), before),
                          _mm_mullo_epi16(added, _mm_shufflelo_epi16(_mm_cvtsi32_si128(int(share)), 0)));
        const __m128i rounded = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(mixed, _mm_srli_epi16(mixed, 8)), _mm_set1_epi16(0x80)), 8);
        pixel = QRgb(_mm_cvtsi128_si32(_mm_packus_epi16(rounded, zero)));
#else
        const QRgb old = pixel;
        // Two channels at a time, each in sixteen bits: the sum capped at full, then sum × share plus
        // before × (255 − share), over 255, rounded.
        const auto mix = [share](uint before, uint colour) {
            uint sum = before + colour;
            sum = (sum | (((sum >> 8) & 0x10001) * 0xff)) & 0xff00ff;
            uint mixed = sum * share + before * (255 - share);
            return (mixed + ((mixed >> 8) & 0xff00ff) + 0x800080) >> 8 & 0xff00ff;
        };
        pixel = mix(old & 0xff00ff, m_color & 0xff00ff) |
                mix((old >> 8) & 0xff00ff, (m_color >> 8) & 0xff00ff) << 8;
#endif
    }

    uchar* m_bits;
    qsizetype m_stride;
    int m_width, m_height;
    QRgb m_color;
    int m_strength;
};
