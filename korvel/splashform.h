// TSplashForm: the password window that Korvel shows before its main window.
//
// A plain window with a caption and one password box, no buttons and no
// handlers of the program: the main window's FormCreate shows it and waits until
// the box holds the access code or the window is closed (form1.cpp). The box
// shows every character as an asterisk and selects its whole text when it takes
// the focus from anything but a click, so the first key typed replaces the
// placeholder digits. When the access code setting is damaged the window
// grows by a text below the box that names the file and the way to mend it.
#pragma once

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;

namespace korvel {

namespace Ui {
class TSplashForm;
} // namespace Ui

class TSplashForm : public QWidget {
    Q_OBJECT

public:
    explicit TSplashForm(QWidget *parent = nullptr);
    ~TSplashForm() override;

    Ui::TSplashForm *ui() const { return ui_.get(); }
    QLineEdit *edit() const;
    // Shows why no code can be accepted, below the password box.
    void showDamage(const QString &text);
    QLabel *damageLabel() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TSplashForm> ui_;
};

} // namespace korvel
