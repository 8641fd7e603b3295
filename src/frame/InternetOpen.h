// "Open File From Internet Location": asks for the address of a file to open, offering the last
// eight addresses used, and keeps that list in the profile.
#pragma once

#include "app/UrlList.h"

#include <QDialog>

#include <memory>

class QComboBox;

class CInternetOpen : public QDialog {
    Q_OBJECT
public:
    explicit CInternetOpen(QWidget* parent = nullptr);
    ~CInternetOpen() override;

    // The address typed or picked, after OK.
    const QString& GetUrl() const { return m_strUrl; }

    void accept() override;

private:
    std::unique_ptr<CUrlList> m_pUrlList;
    QString m_strUrl;
    QComboBox* m_pUrl = nullptr;
};
