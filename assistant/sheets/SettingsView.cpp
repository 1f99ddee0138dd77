/*
 * Builds the settings sheet as a header, three panels and a version line, and stores each change
 * as it is made, so closing has nothing left to save. The name and the sync choice go to
 * UserDefaults, while the paired state is held by MacAppState and comes back through pairedChanged
 * to showPaired(). Closing runs through the state too: dismiss() clears showSettings, and the
 * handler for that change also closes an open pairing sheet. That sheet is a SheetLayer on the
 * window, which setPairing() makes and takes down, so it has to be closed explicitly and does not
 * go away with this widget.
 */
#include "assistant/sheets/SettingsView.h"

#include "BuildInfo.h"
#include "assistant/Keychain.h"
#include "assistant/sheets/PairingView.h"
#include "kit/BleedLayout.h"
#include "kit/Fonts.h"
#include "kit/HUDButton.h"
#include "kit/HUDLabel.h"
#include "kit/HUDPanel.h"
#include "kit/SheetLayer.h"
#include "kit/SheetSwitch.h"
#include "kit/SheetText.h"
#include "kit/SheetTitle.h"
#include "kit/Theme.h"
#include "platform/defaults/UserDefaults.h"
#include "state/GreetingFirstName.h"
#include "state/MacAppState.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString kFirstNameKey = QStringLiteral("profile.firstName");
// Holds the opposite of what the switch shows: switch on is stored as false.
const QString kSyncDisabledKey = QStringLiteral("sync.disabled");
const QString kAccountRoleKey = QStringLiteral("accountRole");

constexpr int kSettingsViewPadding = 32;
constexpr int kSettingsViewSpacing = 18;
// The glow a prominent button keeps around its body.
constexpr int kButtonBleed = 10;

// Separator_Space covers the plain space and others such as the no-break space. A tab is a control
// character in Unicode, not a separator, so it needs its own test; line feeds are control
// characters too and therefore stay.
bool isTrimmed(QChar c)
{
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// A panel padded 16 around `content`, whose own margins leave a prominent button's glow room inside.
HUDPanel* panel(QVBoxLayout* content)
{
    // The padding is split: 16 - 10 = 6 from the panel and 10 from the layout's margins, 16 in
    // all. The 10 has to lie inside `holder`, because a widget's painting is clipped to its
    // parent.
    auto* box = new HUDPanel(Theme::cyan(), 16 - kButtonBleed);
    auto* holder = new QWidget;
    // The builders make their widgets without a parent; setting the layout here makes `holder` the
    // parent of those in the column.
    holder->setLayout(content);
    content->setContentsMargins(kButtonBleed, kButtonBleed, kButtonBleed, kButtonBleed);
    box->setContent(holder);
    return box;
}

QLabel* note(const QString& text)
{
    return SheetText::label(text, monoFont(10, 500), Theme::ink3());
}

} // namespace

// m_syncOff is read in the initializer list because buildSyncPanel() sets the switch from it.
// showPaired() has to come after the panels are built, since it uses the account panel's widgets.
SettingsView::SettingsView(MacAppState& state, QWidget* parent)
    : HUDBackground(parent), m_state(state), m_syncOff(UserDefaults::standard().boolean(kSyncDisabledKey))
{
    setFixedSize(620, 640);
    setFocusPolicy(Qt::StrongFocus);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kSettingsViewPadding, kSettingsViewPadding, kSettingsViewPadding,
                               kSettingsViewPadding);
    column->setSpacing(kSettingsViewSpacing);
    column->addLayout(buildHeader());
    for (QWidget* box : {buildYouPanel(), buildAccountPanel(), buildSyncPanel()})
        column->addLayout(new BleedLayout(box, HUDPanel::bleed()));

    auto* about = note(QStringLiteral("Quorvel %1 \u00B7 desktop for Linux")
                           .arg(QString::fromUtf8(BuildInfo::version))
                           .toUpper());
    about->setObjectName(QStringLiteral("aboutLine"));
    column->addWidget(about);
    column->addStretch(1);

    // The signal tells only of later changes, so the present state is put in by a direct call.
    showPaired();
    connect(&m_state, &MacAppState::pairedChanged, this, &SettingsView::showPaired);
    // Covers the sheet being closed from elsewhere through the state, not just by its own button.
    // setPairing(false) does nothing when no pairing sheet is open.
    connect(&m_state, &MacAppState::showSettingsChanged, this, [this] {
        if (!m_state.showSettings())
            setPairing(false);
    });
}

// setPairing(false) clears the pointer before it schedules a layer's deletion, so a layer already
// closing is not deleted twice; with none open this deletes null, which does nothing.
SettingsView::~SettingsView()
{
    // The layer lives on the window, which may outlast this sheet.
    delete m_pairingLayer.data();
}

QLayout* SettingsView::buildHeader()
{
    auto* row = new QHBoxLayout;
    auto* title = new SheetTitle(QStringLiteral("SETTINGS"), displayFont(QStringLiteral("Rajdhani-Bold"), 34),
                                 Theme::ink(), Theme::withOpacity(Theme::cyan(), 0.4), 10);
    row->addLayout(new BleedLayout(title, title->glowPadding(), Qt::AlignVCenter));
    row->addStretch(1);
    auto* done = new HUDButton(QStringLiteral("Done"), true, Theme::cyan());
    done->setObjectName(QStringLiteral("doneButton"));
    connect(done, &QPushButton::clicked, this, &SettingsView::dismiss);
    row->addLayout(new BleedLayout(done, done->buttonStyle().bleed(), Qt::AlignVCenter));
    return row;
}

QWidget* SettingsView::buildYouPanel()
{
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    column->addWidget(new HUDLabel(QStringLiteral("You"), {}, Theme::ink()));

    m_firstNameField = new QLineEdit(greetingFirstName());
    m_firstNameField->setObjectName(QStringLiteral("firstNameField"));
    m_firstNameField->setPlaceholderText(QStringLiteral("First name"));
    m_firstNameField->setFont(SheetText::systemFont(15));
    m_firstNameField->setFrame(false);
    // QColor::name() gives #RRGGBB without the alpha, so these two translucent colours are written
    // into the style sheet channel by channel.
    const QColor border = Theme::withOpacity(Theme::cyan(), 0.3);
    const QColor selection = Theme::withOpacity(Theme::cyan(), 0.35);
    // The 1-wide border lies inside the field's 10 of padding.
    m_firstNameField->setStyleSheet(
        QStringLiteral(
            "QLineEdit { background: transparent; color: %1; border: 1px solid rgba(%2, %3, %4, %5);"
            " padding: 9px; selection-background-color: rgba(%6, %7, %8, %9); }")
            .arg(Theme::ink().name())
            .arg(border.red())
            .arg(border.green())
            .arg(border.blue())
            .arg(border.alphaF())
            .arg(selection.red())
            .arg(selection.green())
            .arg(selection.blue())
            .arg(selection.alphaF()));
    QPalette palette = m_firstNameField->palette();
    palette.setColor(QPalette::PlaceholderText, Theme::ink3());
    m_firstNameField->setPalette(palette);
    // Connected after the starting value is in: opening the sheet writes nothing.
    connect(m_firstNameField, &QLineEdit::textChanged, this, &SettingsView::saveFirstName);
    // Typing is already stored by textChanged; Return also stores a starting value that was never
    // edited.
    connect(m_firstNameField, &QLineEdit::returnPressed, this, &SettingsView::saveFirstName);
    column->addWidget(m_firstNameField);
    return panel(column);
}

// Makes the widgets for both states, paired and not paired, and leaves it to showPaired() to pick
// which pair is visible.
QWidget* SettingsView::buildAccountPanel()
{
    auto* column = new QVBoxLayout;
    column->setSpacing(12);
    m_accountLabel = new HUDLabel(QStringLiteral("iPhone"), {}, Theme::ink());
    m_accountLabel->setObjectName(QStringLiteral("accountLabel"));
    column->addWidget(m_accountLabel);

    const QFont body = SheetText::systemFont(13);
    m_pairedText = SheetText::label(
        QStringLiteral(
            "This computer uses your Quorvel account for Claude: task sorting, briefs, Ask and Dig in."),
        body, Theme::ink2());
    m_pairedText->setObjectName(QStringLiteral("pairedText"));
    m_unpairButton = new HUDButton(QStringLiteral("Unpair this computer"), false, Theme::accent());
    m_unpairButton->setObjectName(QStringLiteral("unpairButton"));
    connect(m_unpairButton, &QPushButton::clicked, this, &SettingsView::unpair);

    m_notPairedText =
        SheetText::label(QStringLiteral("Pair with your iPhone to use Claude on this computer. Open Quorvel "
                                        "on your iPhone \u203A Settings \u203A Pair a Mac, and scan "
                                        "the code."),
                         body, Theme::ink2());
    m_notPairedText->setObjectName(QStringLiteral("notPairedText"));
    m_pairButton = new HUDButton(QStringLiteral("Pair with iPhone"), true, Theme::cyan());
    m_pairButton->setObjectName(QStringLiteral("pairButton"));
    connect(m_pairButton, &QPushButton::clicked, this, [this] { setPairing(true); });

    column->addWidget(m_pairedText);
    column->addWidget(m_unpairButton, 0, Qt::AlignLeft);
    column->addWidget(m_notPairedText);
    column->addLayout(new BleedLayout(m_pairButton, m_pairButton->buttonStyle().bleed(), Qt::AlignLeft));
    return panel(column);
}

QWidget* SettingsView::buildSyncPanel()
{
    auto* column = new QVBoxLayout;
    column->setSpacing(10);
    // This system has no cloud database: the switch only records the choice for the store to read
    // at its next start, and the texts say so rather than promise a sync.
    column->addWidget(new HUDLabel(QStringLiteral("Cloud sync"), {}, Theme::ink()));

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    auto* label = SheetText::label(QStringLiteral("Sync this computer with your iPhone through the cloud"),
                                   SheetText::systemFont(13), Theme::ink2());
    label->setWordWrap(false);
    row->addWidget(label);
    m_syncSwitch = new SheetSwitch;
    m_syncSwitch->setObjectName(QStringLiteral("syncSwitch"));
    // Set before the connection below, so that showing the stored choice does not count as a
    // change by the user.
    m_syncSwitch->setChecked(!m_syncOff);
    connect(m_syncSwitch, &SheetSwitch::toggled, this, [this](bool on) { setSyncOff(!on); });
    row->addWidget(m_syncSwitch);
    row->addStretch(1);
    column->addLayout(row);

    column->addWidget(note(QStringLiteral("Changes take effect next time Quorvel opens.")));
    column->addWidget(note(QStringLiteral("No cloud database on this system yet: the journal stays on this "
                                          "computer either way.")));
    return panel(column);
}

QString SettingsView::firstName() const
{
    return m_firstNameField->text();
}

PairingView* SettingsView::pairingView() const
{
    return m_pairingView;
}

// Moves two indexes inwards and copies what lies between them. For " Ana " begin stops at 1 and
// end at 4, so mid(1, 3) gives "Ana"; spaces inside a name stay. For three spaces begin reaches 3,
// the second loop does not run, and the result is empty.
QString SettingsView::trimmedFirstName(const QString& name)
{
    qsizetype begin = 0;
    qsizetype end = name.size();
    while (begin < end && isTrimmed(name.at(begin)))
        ++begin;
    while (end > begin && isTrimmed(name.at(end - 1)))
        --end;
    return name.mid(begin, end - begin);
}

// Only the stored value is trimmed. The field keeps the text as typed, so a space typed between
// two names is not taken away before the second one begins. Clearing the field stores an empty
// string and does not remove the key.
void SettingsView::saveFirstName()
{
    UserDefaults::standard().setValue(kFirstNameKey, trimmedFirstName(firstName()));
}

void SettingsView::setSyncOff(bool off)
{
    if (off == m_syncOff)
        return;
    m_syncOff = off;
    UserDefaults::standard().setValue(kSyncDisabledKey, m_syncOff);
}

// The state changes last, so whatever reacts to pairedChanged runs after the session and role have
// been dealt with. The panel is not updated here, as showPaired() is connected to that signal.
void SettingsView::unpair()
{
    Keychain::write(Keychain::sessionAccount, std::nullopt);
    // The role belongs to the account just forgotten; kept, it would speak for whoever pairs next.
    UserDefaults::standard().remove(kAccountRoleKey);
    m_state.setPaired(false);
}

void SettingsView::showPaired()
{
    const bool paired = m_state.paired();
    m_accountLabel->setMeta(paired ? QStringLiteral("// paired") : QStringLiteral("// not paired"));
    m_pairedText->setVisible(paired);
    m_unpairButton->setVisible(paired);
    m_notPairedText->setVisible(!paired);
    m_pairButton->setVisible(!paired);
}

// Opens or closes the pairing layer; a call that asks for the present state returns without
// emitting pairingChanged. Showing the layer is what starts the attempt, through the view's first
// show event.
void SettingsView::setPairing(bool pairing)
{
    if (pairing == isPairing())
        return;
    if (pairing) {
        // window() is looked up on each opening, so the layer covers the window the sheet is in at
        // that moment.
        m_pairingLayer = new SheetLayer(window());
        m_pairingView = new PairingView(m_state);
        m_pairingLayer->setContent(m_pairingView);
        // A request from the layer takes the same way as Cancel: the view stops its attempt, emits
        // dismissed, and that signal leads to setPairing(false).
        connect(m_pairingLayer, &SheetLayer::dismissRequested, m_pairingView, &PairingView::dismiss);
        connect(m_pairingView, &PairingView::dismissed, this, [this] { setPairing(false); });
        m_pairingLayer->show();
        m_pairingLayer->raise();
    } else {
        // The layer is kept in a local so that the member can be cleared first; isPairing() is
        // then already false for anything called during the teardown.
        SheetLayer* layer = m_pairingLayer;
        m_pairingLayer = nullptr;
        // The old view lives on until its deferred deletion. Disconnected, it cannot close a
        // pairing sheet opened in the meantime with a late dismissed signal, and stopped, it does
        // not go on polling until then.
        m_pairingView->disconnect(this);
        m_pairingView->stop();
        m_pairingView = nullptr;
        layer->hide();
        // Closing may come from inside the sheet's own button handler.
        layer->deleteLater();
    }
    emit pairingChanged();
}

// Does not hide or delete the sheet itself; it only clears the flag in the state.
void SettingsView::dismiss()
{
    m_state.setShowSettings(false);
}

// QLineEdit leaves Escape unhandled, so the key also arrives here when it is pressed in the
// first-name field.
void SettingsView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    HUDBackground::keyPressEvent(event);
}
