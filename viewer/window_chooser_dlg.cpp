/*
 * Shows the titles in the order given, so that the chosen row is an index into the caller's list.
 */
#include "window_chooser_dlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

CWindowChooserDlg::CWindowChooserDlg(const QStringList& titles, int current, QWidget* parent)
    : QDialog(parent), m_pList(new QListWidget(this))
{
    setWindowTitle(tr("Select Window"));
    auto* label = new QLabel(tr("Select &window:"), this);
    // Lets the label's Alt+W move the focus to the list.
    label->setBuddy(m_pList);
    m_pList->addItems(titles);
    m_pList->setCurrentRow(current);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pList, &QListWidget::itemActivated, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(m_pList);
    layout->addWidget(buttons);
}

int CWindowChooserDlg::Chosen() const
{
    // The row stays set after Cancel too, so look at the dialog's result first.
    return m_pList->currentRow();
}
