/*
 * Keeps a UTF-8 copy because what() returns a pointer into it.
 */
#include "platform/core/DescribedError.h"

DescribedError::DescribedError(QString description)
    : m_description(std::move(description)), m_what(m_description.toUtf8())
{
}
