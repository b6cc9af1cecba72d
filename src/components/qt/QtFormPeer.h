#pragma once

#include "components/Peers.h"

#include <QWidget>

#include <memory>

class CloseRequestWatch;
class QtFormPeer;

// The window of a form: a top-level widget whose client area scrolls. It
// reports to its peer's events what the user and the window system do.
class FormWindow final : public QWidget {
    Q_OBJECT
public:
    explicit FormWindow(QtFormPeer& peer);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QtFormPeer& m_peer;
};

// A form's peer on Qt. The window and its client area are made at once; the
// native window when the form is first shown.
class QtFormPeer final : public FormPeer {
public:
    explicit QtFormPeer(FormEvents& events);
    ~QtFormPeer() override;

    FormEvents& Events() const { return m_events; }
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
    void ShowAgain() override;
    void Hide() override;
    bool IsVisible() const override;
    bool IsActive() const override;
    void FocusWindow() override;

private:
    FormEvents& m_events;
    std::string m_className;
    Bounds m_bounds;
    std::unique_ptr<FormWindow> m_window;
    QWidget* m_clientArea = nullptr;
    bool m_frameFitted = false;
    // The window system's close requests that Qt would drop while a report
    // stands; made with the native window.
    std::unique_ptr<CloseRequestWatch> m_closeRequests;
};

// The window that shows a form, for the shell and for tests that look at it.
QWidget& WindowOf(const FormPeer& form);
