/*
 * Runs questions through QuestionNames::withNamesMeant against a small journal of five people and
 * compares the whole returned string. The people are inserted anew for each row, so no row sees
 * what another left behind. A match shows as the person's name and alias appended after the
 * unchanged question; a row whose two columns are equal asserts that nothing was appended.
 */
#include "features/QuestionNames.h"
#include "model/JournalRecords.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QTest>

// Family words in a question bring the person the journal knows by a family alias, in whatever form
// either is written.
class TestQuestionNames : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void familyWordsMeanThePersonOfTheirAlias_data()
    {
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("embedded");
        QTest::newRow("a familiar form for the alias's") << "When did I see my nan?"
                                                         << "When did I see my nan? Joan Gran";
        QTest::newRow("the plain relation") << "Lunch with my grandmother"
                                            << "Lunch with my grandmother Joan Gran";
        // One word may mean two people. The expected text also fixes their order: Ruth, inserted
        // before Alan, comes first.
        QTest::newRow("a plural for two people") << "a call with my parents"
                                                 << "a call with my parents Ruth Mum Alan Dad";
        QTest::newRow("another spelling") << "my mom called"
                                          << "my mom called Ruth Mum";
        QTest::newRow("a sibling") << "my sister's birthday"
                                   << "my sister's birthday Kit Sis";
        // Kit is known as "Sis" alone, so a word for a different sibling must not bring that name
        // in.
        QTest::newRow("another relation of the same family") << "my brother's birthday"
                                                             << "my brother's birthday";
        QTest::newRow("a grandparent of the other side") << "my grandfather"
                                                         << "my grandfather";
    }

    void familyWordsMeanThePersonOfTheirAlias()
    {
        QFETCH(QString, question);
        QFETCH(QString, embedded);
        JournalStoreFixture fixture;
        store::Context& context = fixture.context();
        // Maya has no alias and so stands for a person whom no family word may reach.
        for (const auto& [name, aliases] : QList<std::pair<QString, QStringList>>{
                 {"Ruth", {"Mum"}}, {"Alan", {"Dad"}}, {"Joan", {"Gran"}}, {"Kit", {"Sis"}}, {"Maya", {}}}) {
            auto* entity = new Entity;
            entity->setName(name);
            entity->setAliases(aliases);
            context.insert(entity);
        }
        context.save();
        QCOMPARE(QuestionNames::withNamesMeant(question, context), embedded);
    }
};

QTEST_GUILESS_MAIN(TestQuestionNames)
#include "TestQuestionNames.moc"
