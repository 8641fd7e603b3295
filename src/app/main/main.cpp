#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Oltrane Systemworks"));
    QApplication::setApplicationName(QStringLiteral("Quorvex"));
    QApplication::setApplicationVersion(QStringLiteral("7.0.0"));
    QMainWindow frame;
    frame.setWindowTitle(QStringLiteral("Quorvex"));
    frame.show();
    return app.exec();
}
