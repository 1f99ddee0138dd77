#pragma once

#include "platform/core/RawEnum.h"

// How an idea was captured; stored by raw value in Idea.captureRaw and Idea.originalSource.
enum class IdeaCapture { Voice, Typed, Session, Note, Combined };

template <> struct RawEnum<IdeaCapture> {
    static constexpr RawCases<IdeaCapture, 5> cases{{
        {IdeaCapture::Voice, "voice"},
        {IdeaCapture::Typed, "typed"},
        {IdeaCapture::Session, "session"},
        {IdeaCapture::Note, "note"},
        {IdeaCapture::Combined, "combined"},
    }};
};
