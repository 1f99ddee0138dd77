// Loaded into the program by a test (QT_QPA_GENERIC_PLUGINS): quits the application the ordinary way,
// as its Quit command does, when a line arrives on standard input. The program knows nothing of it.
#include <QCoreApplication>
#include <QGenericPlugin>
#include <QSocketNotifier>

class QuitOnInputPlugin : public QGenericPlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "quit.json")
public:
    QObject* create(const QString&, const QString&) override
    {
        // The application deletes what a plugin gives it: nothing else may own it.
        auto* input = new QSocketNotifier(0, QSocketNotifier::Read);
        QObject::connect(input, &QSocketNotifier::activated, input, [input] {
            input->setEnabled(false);
            QCoreApplication::quit();
        });
        return input;
    }
};

#include "QuitOnInputPlugin.moc"
