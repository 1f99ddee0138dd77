/*
 * Links seven schemas into a chain of six upgrade stages and supplies the record work for three of
 * them. The hooks for 2 to 3 and 5 to 6 are passed as the last argument and get records in the new
 * version; the one for 6 to 7 is passed before it and gets records still in the old version. Each
 * hook saves its own context, the first one through UpgradeJobs.
 */
#include "model/history/QuorvelMigrationPlan.h"

#include "model/QuorvelSchemaV7.h"
#include "model/history/QuorvelSchemaV1.h"
#include "model/history/QuorvelSchemaV2.h"
#include "model/history/QuorvelSchemaV3.h"
#include "model/history/QuorvelSchemaV4.h"
#include "model/history/QuorvelSchemaV5.h"
#include "model/history/QuorvelSchemaV6.h"
#include "model/history/UpgradeJobs.h"
#include "platform/store/Context.h"

using store::MigrationStage;

store::MigrationPlan QuorvelMigrationPlan::plan(UserDefaults& flags)
{
    // Each stage starts at the version where the one before it ends, and the bounds repeat the
    // versionIdentifier() values of the listed schemas, so a new version needs both a schema and a
    // stage.
    return {
        {QuorvelSchemaV1::schema(), QuorvelSchemaV2::schema(), QuorvelSchemaV3::schema(),
         QuorvelSchemaV4::schema(), QuorvelSchemaV5::schema(), QuorvelSchemaV6::schema(),
         QuorvelSchemaV7::schema()},
        {
            MigrationStage::lightweight({1, 0, 0}, {2, 0, 0}),
            MigrationStage::custom({2, 0, 0}, {3, 0, 0}, {},
                                   [&flags](store::Context& v3) { didMigrateV2toV3(v3, flags); }),
            MigrationStage::lightweight({3, 0, 0}, {4, 0, 0}),
            MigrationStage::lightweight({4, 0, 0}, {5, 0, 0}),
            MigrationStage::custom({5, 0, 0}, {6, 0, 0}, {}, didMigrateV5toV6),
            MigrationStage::custom({6, 0, 0}, {7, 0, 0}, willMigrateV6toV7, {}),
        },
    };
}

void QuorvelMigrationPlan::didMigrateV2toV3(store::Context& v3, UserDefaults& flags)
{
    UpgradeJobs::run(v3, flags);
}

void QuorvelMigrationPlan::didMigrateV5toV6(store::Context& v6)
{
    for (store::Record* tag : v6.fetch(QStringLiteral("Tag"))) {
        if (!tag->toOne(QStringLiteral("linkedEntity")))
            tag->setToOne(QStringLiteral("linkedEntity"), tag->toOne(QStringLiteral("entity")));
    }
    v6.save();
}

void QuorvelMigrationPlan::willMigrateV6toV7(store::Context& v6)
{
    // This has to happen before the change: version 7 has no first link, so its target could no
    // longer be read afterwards.
    for (store::Record* tag : v6.fetch(QStringLiteral("Tag"))) {
        store::Record* entity = tag->toOne(QStringLiteral("entity"));
        if (entity && !tag->toOne(QStringLiteral("linkedEntity")))
            tag->setToOne(QStringLiteral("linkedEntity"), entity);
    }
    v6.save();
}
