/*
 * Drives real root windows through the boot, space switching, the dock, sheets, the talk overlay,
 * the dig-in sheet and notices, and checks what they show. Before each test, init() makes a new
 * fixture and fills the shared RootContent with small marked widgets; a test then usually takes a
 * booted window from the fixture. Input goes in either through the app state or through simulated
 * clicks and keys, and the result is read from both the state and the window. Slots must be
 * replaced before the window or layer that uses them is built.
 */
#include "app/Dock.h"
#include "app/NoticeBanner.h"
#include "app/TopBar.h"
#include "assistant/sheets/SettingsView.h"
#include "kit/HoloCore.h"
#include "kit/SheetLayer.h"
#include "model/Entry.h"
#include "screens/SpaceSheet.h"
#include "tests/app/RootWindowFixture.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

namespace {

QString spaceName(MacSpace space)
{
    return QStringLiteral("space-") + MacSpaces::rawValue(space);
}

using Getter = bool (MacAppState::*)() const;
using Setter = void (MacAppState::*)(bool);

// The layer a flag raises and the content it was built with, in one window.
QWidget* layerFor(MacRootView& root, const QString& flag)
{
    if (flag == QLatin1String("talking"))
        return root.talkOverlay();
    if (flag == QLatin1String("showAsk"))
        return root.sheet(RootSheet::ask);
    if (flag == QLatin1String("showSettings"))
        return root.sheet(RootSheet::settings);
    // The remaining case is "showLifeMap"; a misspelt flag would end up here too.
    return root.sheet(RootSheet::lifeMap);
}

// Returns null when the layer has no content, which layersFollowTheirFlags() waits for after
// closing. The talk overlay has its own accessor and is handled first, so the cast below is
// reached only for layers that come from sheet().
QWidget* contentFor(MacRootView& root, const QString& flag)
{
    if (flag == QLatin1String("talking"))
        return root.talkContent();
    return static_cast<SheetLayer*>(layerFor(root, flag))->content();
}

// Sends Escape to the widget that has the keyboard focus, as a real key press would go, so the key
// has to find its way from a field up to its layer. The fallback receives it when nothing has
// focus.
void pressEscape(QWidget* fallback)
{
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : fallback, Qt::Key_Escape);
}

// Exactly the dock button of `space` looks selected.
bool dockSelects(const Dock& dock, MacSpace space)
{
    // Comparing each button with the expected state catches both a missing selection and a second
    // one: with journal expected, home and journal checked together fail at home.
    for (MacSpace each : MacSpaces::allCases()) {
        if (dock.spaceButton(each)->isChecked() != (each == space))
            return false;
    }
    return true;
}

} // namespace

// Lets QtTest store a MacSpace in a test data column and QFETCH read it back.
Q_DECLARE_METATYPE(MacSpace)

// The real root window over a seeded journal, with every slot filled by a marked stand-in.
class TestRootWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    // QtTest calls this before each test function and again for each data row.
    // RootContent::shared() outlives a single test, so assigning the slots anew also undoes the
    // replacements some tests make.
    void init()
    {
        m_fixture = std::make_unique<RootWindowFixture>();
        m_digInEntries.clear();
        RootContent& content = RootContent::shared();
        for (MacSpace space : MacSpaces::allCases()) {
            // The space is captured by value because the window calls this builder long after the
            // loop variable is gone.
            content.spaces[space] = [space](const RootEnvironment&, QWidget* parent) {
                auto* label = new QLabel(MacSpaces::title(space), parent);
                label->setObjectName(spaceName(space));
                return label;
            };
        }
        // Sheets with a field that takes the keyboard, as the real ones have.
        const auto sheetWithField = [](const QString& name) {
            // Returns a builder that keeps its own copy of the name, so one lambda serves three
            // sheets that can be told apart by object name.
            return [name](const RootEnvironment&, QWidget* parent) {
                auto* sheet = new QWidget(parent);
                sheet->setObjectName(name);
                sheet->setFixedSize(600, 400);
                new QLineEdit(sheet);
                return sheet;
            };
        };
        content.sheets[RootSheet::ask] = sheetWithField(QStringLiteral("ask"));
        content.sheets[RootSheet::settings] = sheetWithField(QStringLiteral("settings"));
        content.sheets[RootSheet::lifeMap] = sheetWithField(QStringLiteral("lifeMap"));
        content.talk = [](const RootEnvironment&, QWidget* parent) {
            auto* talk = new QWidget(parent);
            talk->setObjectName(QStringLiteral("talk"));
            return talk;
        };
        // Records the address of the entry it is given, so a test can check that the sheet was
        // built once and for the very object held by the context.
        content.digIn = [this](Entry& entry, const RootEnvironment&, std::function<void()>, QWidget* parent) {
            m_digInEntries << &entry;
            auto* sheet = new QWidget(parent);
            sheet->setFixedSize(500, 300);
            return sheet;
        };
    }

    // The windows are locals of the test functions, so they are already destroyed when the
    // fixture, whose state and context they use, goes here.
    void cleanup() { m_fixture.reset(); }

    void bootsIntoHomeWithTheOffer()
    {
        auto root = std::make_unique<MacRootView>(m_fixture->context(), m_fixture->state);
        root->resize(RootWindowFixture::kWindowSize);
        // A spy counts only what is emitted after its creation, so it has to exist before show()
        // sets the boot going.
        QSignalSpy finished(root.get(), &MacRootView::bootFinished);
        root->show();
        QVERIFY(root->bootSequence());
        QVERIFY(!root->booted());
        QTRY_VERIFY(root->booted());
        QCOMPARE(finished.size(), 1);
        // booted() turns true while the overlay is still fading, so the lines are read here,
        // before the wait for the overlay to disappear.
        QCOMPARE(root->bootSequence()->lines(), BootSequence::script());
        QTRY_VERIFY(!root->bootSequence());

        QCOMPARE(root->shownSpace(), MacSpace::home);
        QCOMPARE(root->spaceContent()->objectName(), spaceName(MacSpace::home));
        QVERIFY(dockSelects(*root->dock(), MacSpace::home));
        QCOMPARE(root->topBar()->findChild<QLabel*>(QStringLiteral("spaceTitle"))->text(),
                 QStringLiteral("// COMMAND CENTRE"));
        // The first check starts with the window, so its offer is up by the time the boot is over.
        auto* update = root->topBar()->findChild<QAbstractButton*>(QStringLiteral("updateButton"));
        QTRY_VERIFY(update->isVisible());
        QCOMPARE(update->text(), QStringLiteral("Update 9.9 ready"));
        QCOMPARE(m_fixture->updates.requests("/latest.json").size(), 1);
        QVERIFY(!m_fixture->state.talking() && !m_fixture->state.showAsk());
    }

    // The overlay fades by painting less: midway the space beneath shows through it, core included.
    void bootOverlayFadesOverTheSpace()
    {
        auto root = std::make_unique<MacRootView>(m_fixture->context(), m_fixture->state);
        root->resize(RootWindowFixture::kWindowSize);
        root->show();
        QTRY_VERIFY(root->booted());
        // The overlay is destroyed when its fade ends, possibly during the wait below. The
        // QPointer then turns null instead of dangling.
        const QPointer<BootSequence> boot = root->bootSequence();
        QVERIFY(boot);
        // Also stops waiting once the overlay is gone, so a missed fade is reported by the next
        // check rather than by a timeout. An opacity of 0.9 keeps waiting; 0.5 ends the wait.
        QTRY_VERIFY(!boot || (boot->opacity() > 0.2 && boot->opacity() < 0.8));
        QVERIFY2(boot, "the fade ended before it was seen midway");
        QCOMPARE(boot->core()->opacity(), boot->opacity());
        // This attribute promises Qt that the widget paints all its pixels, so Qt may skip what
        // lies beneath. It has to be off for the space to show through.
        QVERIFY(!boot->testAttribute(Qt::WA_OpaquePaintEvent));
        QVERIFY(root->grab().save(testOutputPath(QStringLiteral("boot-fading.png"))));

        QTRY_VERIFY(!root->bootSequence());
    }

    void checksForUpdatesOnceTheWindowIsShown()
    {
        auto root = std::make_unique<MacRootView>(m_fixture->context(), m_fixture->state);
        root->resize(RootWindowFixture::kWindowSize);
        // An absence can't be waited for, so the event loop runs for a fixed time in which an
        // early request would have arrived. The same wait after the second show() catches a
        // repeated check.
        QTest::qWait(200);
        QCOMPARE(m_fixture->updates.requests("/latest.json").size(), 0);
        root->show();
        QTRY_COMPARE(m_fixture->updates.requests("/latest.json").size(), 1);
        root->hide();
        root->show();
        QTest::qWait(200);
        QCOMPARE(m_fixture->updates.requests("/latest.json").size(), 1);
    }

    void switchesSpaces_data()
    {
        QTest::addColumn<MacSpace>("space");
        QTest::addColumn<bool>("fromDock");
        // Makes two rows for each space, such as "menu journal" and "dock journal" if the raw
        // value is "journal", so both routes must give the same result.
        for (MacSpace space : MacSpaces::allCases()) {
            const QByteArray name = MacSpaces::rawValue(space).toUtf8();
            QTest::newRow(("menu " + name).constData()) << space << false;
            QTest::newRow(("dock " + name).constData()) << space << true;
        }
    }

    void switchesSpaces()
    {
        QFETCH(MacSpace, space);
        QFETCH(bool, fromDock);
        auto root = m_fixture->bootedWindow();
        QVERIFY(root);
        // A booted window already shows home, so the home rows leave it first; otherwise there
        // would be no switch to observe.
        if (space == MacSpace::home)
            m_fixture->state.setSpace(MacSpace::insights);

        if (fromDock)
            QTest::mouseClick(root->dock()->spaceButton(space), Qt::LeftButton);
        else
            m_fixture->state.setSpace(space); // what Ctrl+1 to Ctrl+5 do

        QCOMPARE(m_fixture->state.space(), space);
        QCOMPARE(root->shownSpace(), space);
        QCOMPARE(root->spaceContent()->objectName(), spaceName(space));
        // Counts the old content as well as the new: if the previous space stayed alive under the
        // window, this would be 2.
        QCOMPARE(root->findChildren<QLabel*>(QRegularExpression(QStringLiteral("^space-"))).size(), 1);
        QCOMPARE(root->topBar()->findChild<QLabel*>(QStringLiteral("spaceTitle"))->text(),
                 QStringLiteral("// ") + MacSpaces::title(space).toUpper());
        QVERIFY(dockSelects(*root->dock(), space));

        // Pressing the selected button again changes nothing.
        QSignalSpy changed(&m_fixture->state, &MacAppState::spaceChanged);
        QWidget* content = root->spaceContent();
        // An ordinary checkable button would switch itself off on a second click. The checks below
        // require it to stay selected, without a signal and without rebuilding the content.
        QTest::mouseClick(root->dock()->spaceButton(space), Qt::LeftButton);
        QCOMPARE(changed.size(), 0);
        QCOMPARE(root->spaceContent(), content);
        QVERIFY(dockSelects(*root->dock(), space));
    }

    void dockOrderAndTalkButton()
    {
        auto root = m_fixture->bootedWindow();
        QVERIFY(root);
        Dock& dock = *root->dock();
        // Starting at -1 lets the first button sit at x = 0. After that each x must be larger than
        // the one before, which proves the left-to-right order.
        int previous = -1;
        for (MacSpace space : MacSpaces::allCases()) {
            QCOMPARE(dock.spaceButton(space)->text(), MacSpaces::rawValue(space));
            QVERIFY(dock.spaceButton(space)->x() > previous);
            previous = dock.spaceButton(space)->x();
        }
        QVERIFY(dock.talkButton()->x() > previous);
        QCOMPARE(dock.talkButton()->toolTip(), QStringLiteral("Talk to Quorvel (Ctrl+Shift+R)"));
        // Centred, its frame 18 above the bottom edge.
        const QRect frame = dock.frameRect().translated(dock.pos());
        // QRect::bottom() is the last row inside the rectangle, one less than its edge. In a
        // window 800 high the frame's bottom() must be 781, since 781 + 1 = 800 - 18.
        QCOMPARE(frame.bottom() + 1, root->height() - 18);
        // Centres are whole pixels, so an odd and an even width can differ by one even when the
        // dock is centred.
        QVERIFY(qAbs(frame.center().x() - root->rect().center().x()) <= 1);

        QTest::mouseClick(dock.talkButton(), Qt::LeftButton);
        QVERIFY(m_fixture->state.talking());
    }

    void layersFollowTheirFlags_data()
    {
        QTest::addColumn<QString>("flag");
        QTest::addColumn<QString>("content");
        QTest::newRow("ask") << "showAsk"
                             << "ask";
        QTest::newRow("settings") << "showSettings"
                                  << "settings";
        QTest::newRow("life map") << "showLifeMap"
                                  << "lifeMap";
        QTest::newRow("talk") << "talking"
                              << "talk";
    }

    void layersFollowTheirFlags()
    {
        QFETCH(QString, flag);
        QFETCH(QString, content);
        MacAppState& state = m_fixture->state;
        // Pairs each flag's name with its getter and setter as member pointers, so one test body
        // covers all four layers. at() throws for a name that isn't listed.
        const std::map<QString, std::pair<Getter, Setter>> flags = {
            {QStringLiteral("showAsk"), {&MacAppState::showAsk, &MacAppState::setShowAsk}},
            {QStringLiteral("showSettings"), {&MacAppState::showSettings, &MacAppState::setShowSettings}},
            {QStringLiteral("showLifeMap"), {&MacAppState::showLifeMap, &MacAppState::setShowLifeMap}},
            {QStringLiteral("talking"), {&MacAppState::talking, &MacAppState::setTalking}},
        };
        const auto [get, set] = flags.at(flag);

        // Two windows on one state: raising a flag opens the layer in both.
        auto first = m_fixture->bootedWindow();
        auto second = m_fixture->bootedWindow();
        QVERIFY(first && second);
        // Keyboard focus belongs to the active window. Without this the Tab and Escape presses
        // below could go to the second window, which was shown last.
        first->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(first.get()));
        (state.*set)(true);
        // Nothing waits between raising the flag and these checks, so both windows have to open
        // the layer and build its content within the setter call.
        for (MacRootView* root : {first.get(), second.get()}) {
            QVERIFY(layerFor(*root, flag)->isVisible());
            QVERIFY(contentFor(*root, flag));
            QCOMPARE(contentFor(*root, flag)->objectName(), content);
            QVERIFY(contentFor(*root, flag)->isVisible());
        }
        QVERIFY(contentFor(*first, flag) != contentFor(*second, flag));
        // The layer covers the window: a click on the dock's spot does not reach the dock.
        QCOMPARE(first->childAt(first->dock()->geometry().center())->window(), first.get());
        QVERIFY(!first->dock()->isAncestorOf(first->childAt(first->dock()->geometry().center())));

        // Tab stays inside the layer.
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : layerFor(*first, flag),
                            Qt::Key_Tab);
            QVERIFY(layerFor(*first, flag) == QApplication::focusWidget() ||
                    layerFor(*first, flag)->isAncestorOf(QApplication::focusWidget()));
        }

        // Escape in one window lowers the flag, which closes the layer in both.
        pressEscape(layerFor(*first, flag));
        // The flag must fall during the key press itself, whereas the layers may take a while to
        // close, so only those checks wait.
        QVERIFY(!(state.*get)());
        for (MacRootView* root : {first.get(), second.get()}) {
            QTRY_VERIFY(!layerFor(*root, flag)->isVisible());
            QTRY_VERIFY(!contentFor(*root, flag));
        }

        // Each opening builds fresh content.
        QPointer<QWidget> before = contentFor(*first, flag);
        (state.*set)(true);
        QVERIFY(contentFor(*first, flag));
        QVERIFY(contentFor(*first, flag) != before.data());
    }

    void digInSheetFollowsTheEntryId()
    {
        auto root = m_fixture->bootedWindow();
        QVERIFY(root);
        MacAppState& state = m_fixture->state;
        // value(3) gives null when there are fewer than four entries, which the next line turns
        // into a clear failure.
        Entry* entry = m_fixture->context().fetch<Entry>().value(3);
        QVERIFY(entry);

        state.setDigInEntryID(entry->id());
        QVERIFY(root->digInSheet()->isVisible());
        QCOMPARE(root->digInEntry(), entry);
        // One element means that a single sheet was built, and for the same object the context
        // returned, not a copy.
        QCOMPARE(m_digInEntries, QList<Entry*>{entry});
        pressEscape(root->digInSheet());
        QCOMPARE(state.digInEntryID(), std::nullopt);
        QVERIFY(!root->digInSheet()->isVisible());
        QCOMPARE(root->digInEntry(), nullptr);

        // An id no entry has yet shows nothing and stays set until the entry arrives.
        const QUuid pending = QUuid::fromString(QStringLiteral("{7d1c2f0e-8a51-4c3e-9f5b-2b4e6a9d0c11}"));
        state.setDigInEntryID(pending);
        QVERIFY(!root->digInSheet()->isVisible());
        QCOMPARE(state.digInEntryID(), pending);
        auto* arrived = new Entry;
        // The id is set before the insert because the sheet must open during insert() itself, by
        // matching this id against the pending one.
        arrived->setId(pending);
        arrived->setDay(QDateTime::currentDateTime());
        m_fixture->context().insert(arrived);
        QVERIFY(root->digInSheet()->isVisible());
        QCOMPARE(root->digInEntry(), arrived);

        // Deleting the entry closes its sheet; the id stays.
        m_fixture->context().remove(arrived);
        // Only the pending id is compared from here on; the removed entry is not read again.
        QVERIFY(!root->digInSheet()->isVisible());
        QCOMPARE(root->digInEntry(), nullptr);
        QCOMPARE(state.digInEntryID(), pending);
    }

    void recordsNothingUsesAreReleasedWhenAContentGoes()
    {
        auto root = m_fixture->bootedWindow();
        QVERIFY(root);
        MacAppState& state = m_fixture->state;
        store::Context& context = m_fixture->context();
        QList<Entry*> entries = context.fetch<Entry>();
        QVERIFY(entries.size() > 10);
        const int loaded = context.registeredCount();
        Entry* kept = entries.last();
        const QUuid keptId = kept->id();
        state.setDigInEntryID(keptId);
        QCOMPARE(root->digInEntry(), kept);
        // Entries that nothing uses are about to be released, so the plain pointers in this list
        // must not be used later. The kept entry remains valid because the open sheet holds it.
        entries.clear();

        // Picks a space other than the current one, since setting the same space would replace no
        // content and so release nothing.
        state.setSpace(state.space() == MacSpace::journal ? MacSpace::home : MacSpace::journal);
        // Not while the new space is waited for: its first frames come first.
        QCoreApplication::processEvents();
        root->grab();
        // The release has to be deferred: after one round of events and a full paint, no fewer
        // records may be loaded than before the switch.
        QVERIFY(context.registeredCount() >= loaded);
        // Requires a real drop rather than a stray record or two: with 60 loaded before, 50 is
        // still too many and 49 passes.
        QTRY_VERIFY(context.registeredCount() < loaded - 10);
        // The open dig-in sheet holds its entry: it is still the one object for its record.
        QCOMPARE(context.fetch<Entry>(store::FetchDescriptor().where("id", keptId)).value(0), kept);
        QCOMPARE(root->digInEntry(), kept);
        QCOMPARE(kept->id(), keptId);
    }

    void noticeShowsThenClears()
    {
        auto root = m_fixture->bootedWindow();
        QVERIFY(root);
        NoticeBanner* banner = root->noticeBanner();
        QVERIFY(!banner->isVisible());
        m_fixture->state.flash(QStringLiteral("3 briefs built"));
        QVERIFY(banner->isVisible());
        QCOMPARE(banner->text(), QStringLiteral("3 briefs built"));
        QCOMPARE(banner->y(), 70);
        QVERIFY(qAbs(banner->geometry().center().x() - root->rect().center().x()) <= 1);
        // The longer limit replaces the default of five seconds, leaving room for the time the
        // notice stays up. The state's notice must be cleared as well, not just the banner hidden.
        QTRY_VERIFY_WITH_TIMEOUT(!banner->isVisible(), 6000);
        QCOMPARE(m_fixture->state.notice(), std::nullopt);
    }

    void topBarButtonsRaiseTheirSheets()
    {
        auto root = m_fixture->bootedWindow();
        QVERIFY(root);
        QTest::mouseClick(root->topBar()->findChild<QAbstractButton*>(QStringLiteral("askPill")),
                          Qt::LeftButton);
        QVERIFY(m_fixture->state.showAsk());
        QVERIFY(root->sheet(RootSheet::ask)->isVisible());
        // The Ask sheet is still open here. QTest hands the click directly to the button, so the
        // layer lying over the top bar does not intercept it.
        QTest::mouseClick(root->topBar()->findChild<QAbstractButton*>(QStringLiteral("settingsButton")),
                          Qt::LeftButton);
        QVERIFY(m_fixture->state.showSettings());
        QVERIFY(root->sheet(RootSheet::settings)->isVisible());
    }

    void emptySlotsStillOpenAndClose()
    {
        // A default RootContent has no builders from init(). The window must still provide some
        // content for the space, the sheet and the talk overlay, and Escape must still close them.
        RootContent::shared() = RootContent();
        auto root = m_fixture->bootedWindow();
        QVERIFY(root);
        QVERIFY(root->spaceContent());
        m_fixture->state.setShowLifeMap(true);
        QVERIFY(root->sheet(RootSheet::lifeMap)->content());
        pressEscape(root->sheet(RootSheet::lifeMap));
        QVERIFY(!m_fixture->state.showLifeMap());
        m_fixture->state.setTalking(true);
        QVERIFY(root->talkContent());
        pressEscape(root->talkOverlay());
        QVERIFY(!m_fixture->state.talking());
    }

    void spaceSheetCoversTheWindowUnderItsSheets()
    {
        QPointer<SheetLayer> spaceLayer;
        RootContent::shared().spaces[MacSpace::todo] = [&](const RootEnvironment& environment,
                                                           QWidget* parent) {
            auto* space = new QWidget(parent);
            auto* content = new QWidget;
            content->setFixedSize(400, 300);
            // The sheet is owned by the space but shown through the host, so its layer can cover
            // the whole window and still go away with the space. The checks below cover both
            // halves.
            auto* sheet = new SpaceSheet(environment.sheetHost, space);
            sheet->open(content);
            spaceLayer = sheet->layer();
            return space;
        };
        auto root = m_fixture->bootedWindow();
        QVERIFY(root);
        m_fixture->state.setSpace(MacSpace::todo);
        QVERIFY(spaceLayer && spaceLayer->isVisible());
        QCOMPARE(spaceLayer->parentWidget(), root.get());
        QCOMPARE(spaceLayer->geometry(), root->rect());

        // Settings opened from the space's sheet come on top of it.
        m_fixture->state.setShowSettings(true);
        SheetLayer* settings = root->sheet(RootSheet::settings);
        // Among sibling widgets, a later place in children() means higher in the stack. If the
        // space's layer is at index 4, settings must be at 5 or above.
        QVERIFY(root->children().indexOf(settings) > root->children().indexOf(spaceLayer.data()));
        // childAt() finds the topmost visible widget at the centre, so this confirms the stacking
        // as the mouse would meet it.
        QVERIFY(settings->isAncestorOf(root->childAt(root->rect().center())));
        m_fixture->state.setShowSettings(false);

        m_fixture->state.setSpace(MacSpace::home);
        // The QPointer is null only if the layer has been destroyed, not merely hidden, and it
        // must be so as soon as setSpace() returns.
        QVERIFY(!spaceLayer);
    }

    void settingsSheetIsTheSettingsView()
    {
        RootContent::shared() = RootContent::standard();
        auto root = m_fixture->bootedWindow();
        QVERIFY(root);
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root.get()));
        m_fixture->state.setShowSettings(true);
        // The cast gives null for another type of widget, so the next check fails if the settings
        // slot builds something else.
        auto* settings = qobject_cast<SettingsView*>(root->sheet(RootSheet::settings)->content());
        QVERIFY(settings);
        QVERIFY(settings->isVisible());
        QVERIFY(root->sheet(RootSheet::settings)->panelRect().contains(root->rect().center()));
        pressEscape(settings);
        QVERIFY(!m_fixture->state.showSettings());
        QVERIFY(!root->sheet(RootSheet::settings)->isVisible());
    }

private:
    // Set from init() to cleanup(), so every test function can use it without a null check.
    std::unique_ptr<RootWindowFixture> m_fixture;
    // Entries passed to the dig-in builder, in call order. They belong elsewhere and are compared
    // only by address.
    QList<Entry*> m_digInEntries;
};

QTEST_MAIN(TestRootWindow)
#include "TestRootWindow.moc"
