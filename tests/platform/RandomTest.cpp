/*
 * Checks index draws from seeded and entropy-fed sources for range, evenness, repeatability and
 * the rejection of an empty choice.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/Random.h"

namespace {

TEST(Random, ChoicesStayInRangeAndCoverEveryIndexEvenly) {
    Random random(20240601);
    for (std::size_t n : {1u, 2u, 7u, 100u}) {
        std::vector<int> seen(n, 0);
        // Scaling the draws with n keeps the expected count at 1000 per index, so one pair of
        // bounds serves n = 1 and n = 100 alike.
        const int draws = static_cast<int>(n) * 1000;
        for (int i = 0; i < draws; ++i) {
            std::size_t k = random.choice_index(n);
            // Has to stop the test here, since the next line would index past the end of seen.
            ASSERT_LT(k, n);
            ++seen[k];
        }
        for (std::size_t k = 0; k < n; ++k) {
            // 1000 expected per index; a biased or off-by-one draw strays far beyond 20 %.
            EXPECT_GT(seen[k], 800) << "index " << k << " of " << n;
            EXPECT_LT(seen[k], 1200) << "index " << k << " of " << n;
        }
    }
}

TEST(Random, SameSeedSameDrawsOtherSeedOthers) {
    Random a(7), b(7), c(8);
    std::vector<std::size_t> da, db, dc;
    for (int i = 0; i < 50; ++i) {
        da.push_back(a.choice_index(1000));
        db.push_back(b.choice_index(1000));
        dc.push_back(c.choice_index(1000));
    }
    EXPECT_EQ(da, db);
    EXPECT_NE(da, dc);
}

TEST(Random, EntropySeededSourcesDiffer) {
    Random a = Random::from_entropy(), b = Random::from_entropy();
    std::vector<std::size_t> da, db;
    for (int i = 0; i < 20; ++i) {
        // With 2^30 possible values per draw, twenty matches in a row between independent sources
        // are practically impossible.
        da.push_back(a.choice_index(1u << 30));
        db.push_back(b.choice_index(1u << 30));
    }
    EXPECT_NE(da, db);
}

TEST(Random, EmptyChoiceThrows) {
    Random random(1);
    EXPECT_THROW(random.choice_index(0), std::invalid_argument);
}

}  // namespace
