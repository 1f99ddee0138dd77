/*
 * Describes a journal with one kind of record, Note, and writes or reads such journals; both
 * helpers open the store at version 1, so they deal in text alone.
 */
#pragma once

#include "platform/store/Container.h"
#include "platform/store/Context.h"
#include "platform/store/Record.h"

#include <QStringList>

// A small journal in two versions, for tests that open stores without the program's whole schema:
// 2.0.0 adds a mood to every note.
inline store::SchemaVersion notesVersion(int major)
{
    auto note = std::make_shared<store::EntityDescription>();
    note->name = QStringLiteral("Note");
    note->properties = {
        store::PropertyDescription::attribute(QStringLiteral("text"), store::AttributeType::String)};
    // Version 1 has only text; from 2 upwards the same entity also gets mood, so the two versions
    // differ in this one property.
    if (major >= 2)
        note->properties.append(store::PropertyDescription::attribute(QStringLiteral("mood"),
                                                                      store::AttributeType::Int, false, 3));
    return {{major, 0, 0}, {note}};
}

inline void writeNotes(const QString& path, const QStringList& texts)
{
    auto container = store::Container::open({path}, notesVersion(1));
    for (const QString& text : texts)
        container->mainContext().create(QStringLiteral("Note"))->setValue(QStringLiteral("text"), text);
    container->mainContext().save();
}

inline QStringList readNotes(const QString& path)
{
    auto container = store::Container::open({path}, notesVersion(1));
    QStringList texts;
    for (store::Record* note : container->mainContext().fetch(QStringLiteral("Note")))
        texts << note->value(QStringLiteral("text")).toString();
    // Sorted so that tests can compare the list whatever order the fetch returns.
    texts.sort();
    return texts;
}
