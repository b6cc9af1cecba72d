#pragma once

#include "components/Peers.h"

#include <QWidget>

#include <memory>

class TForm;

// The window of a form: a top-level widget whose client area scrolls.
class FormWindow final : public QWidget {
    Q_OBJECT
public:
    explicit FormWindow(TForm& form);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TForm& m_form;
};

class QtFormPeer final : public FormPeer {
public:
    explicit QtFormPeer(TForm& form);
    ~QtFormPeer() override;

    FormWindow& Window() const { return *m_window; }
    QWidget& ClientArea() const { return *m_clientArea; }
    // Fits the client area to the outer size once the frame is known.
    void FitFrame();

    void CreateHandle(const std::string& className) override;
    void SetBounds(const Bounds& outer) override;
    void SetCaption(const std::string& caption) override;
    void SetFont(const TFont& font) override;
    int TextHeight() const override;
    int ScreenDensity() const override;
    void SetScrollRange(int right, int bottom) override;
    void Show(TWindowState state) override;
    void Hide() override;
    bool IsVisible() const override;
    bool IsActive() const override;
    void FocusWindow() override;

private:
    TForm& m_form;
    std::string m_className;
    std::unique_ptr<FormWindow> m_window;
    QWidget* m_clientArea = nullptr;
    bool m_frameFitted = false;
};
