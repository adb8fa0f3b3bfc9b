/*
 * Compares UTF-8 texts with an ICU collator opened once per object and closed with it. A null
 * collator marks a failed opening.
 */
#include "platform/CzechCollator.h"

#include <unicode/ucol.h>

struct CzechCollator::Impl {
    UCollator* collator = nullptr;
};

CzechCollator::CzechCollator() : impl_(std::make_unique<Impl>()) {
    UErrorCode status = U_ZERO_ERROR;
    impl_->collator = ucol_open("cs", &status);
    // ICU warnings are not failures, so a collator opened with fallback locale data is kept.
    if (U_FAILURE(status)) {
        if (impl_->collator) ucol_close(impl_->collator);
        impl_->collator = nullptr;
    }
}

CzechCollator::~CzechCollator() {
    if (impl_->collator) ucol_close(impl_->collator);
}

bool CzechCollator::less(std::string_view a, std::string_view b) const {
    if (!impl_->collator) return a < b;
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(impl_->collator, a.data(), static_cast<int32_t>(a.size()),
                                                b.data(), static_cast<int32_t>(b.size()), &status);
    if (U_FAILURE(status)) return a < b;
    // Equal texts give false, as a strict ordering for sorting requires.
    return r == UCOL_LESS;
}
