/*
 * Upper-cases the text because QUuid writes its hex digits in lower case.
 */
#include "platform/core/UuidKey.h"

QString uuidKey(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}
