#pragma once
// A book for the exchange's tests: a fresh program folder with its photo
// folder, the clock set to a fixed morning.

#include "platform/core/clock.h"
#include "platform/data/database.h"
#include "programfolder.h"
#include "shared/program.h"

#include <QDateTime>
#include <QDir>
#include <gtest/gtest.h>
#include <memory>

class ExchangeBookTest : public ::testing::Test {
protected:
    void SetUp() override {
        shared::setProgramFolder(folder.path());
        QDir(folder.path()).mkpath("PeoplePics");
        platform::clock::set(QDateTime(QDate(2026, 12, 14), QTime(9, 30)));
    }
    void TearDown() override { platform::clock::reset(); }

    TempProgramFolder folder;
    std::unique_ptr<platform::Database> db = folder.open();
};
