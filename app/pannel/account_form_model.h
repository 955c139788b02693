#pragma once

#include <QtCore/QObject>

#include "pannel/page_actions.h"

namespace pannel {

// What the sign-in, registration and reset forms share: the page's seams,
// which the view attaches once, and the card's width in the room the page
// has. The page ends when the model goes.
class AccountFormModel : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AccountFormModel)
    Q_PROPERTY(double availableWidth READ availableWidth WRITE setAvailableWidth NOTIFY widthChanged)
    Q_PROPERTY(double cardWidth READ cardWidth NOTIFY widthChanged)

public:
    explicit AccountFormModel(QObject *parent = nullptr);
    ~AccountFormModel() override;

    [[nodiscard]] double availableWidth() const { return _availableWidth; }
    void setAvailableWidth(double value);
    // 400 when the room exceeds 460, else the room less 32.
    [[nodiscard]] double cardWidth() const;

    [[nodiscard]] const PageSeams &seams() const { return _seams; }

Q_SIGNALS:
    void widthChanged();

protected:
    PageSeams _seams;

private:
    double _availableWidth = 0;
};

} // namespace pannel
