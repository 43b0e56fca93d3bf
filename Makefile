# The two set-up commands: `make run` and `make test`. Both install what is
# missing first, so they work on a fresh Debian 12 machine.
BUILD      ?= build
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
DEMO       ?= demo
FUZZ_SECONDS ?= 600
SAN_BUILD  ?= build-sanitize
TSAN_BUILD ?= build-tsan

CLI := $(BUILD)/bin/submarining-cli

.PHONY: all deps configure build test format-check tidy package check-sanitize check-tsan run demo bench fuzz clean

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# check-deps fails when the build used a package that install-deps does not bring;
# check-package when the Debian package lacks a file, or lintian finds an error;
# format-check when a file of ours is not as clang-format writes it.
test: build format-check
	scripts/check-deps $(BUILD)
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)
	$(MAKE) package
	scripts/check-package $(BUILD)

# Every C++ file of ours as clang-format writes it (a dry run: nothing is changed).
FORMATTED := $(shell git ls-files '*.cpp' '*.h' 2>/dev/null)
format-check: deps
	@clang-format --dry-run --Werror $(FORMATTED) && echo "format-check: every C++ file as clang-format writes it"

# clang-tidy's checks (.clang-tidy) over every product folder's files.
TIDIED := $(shell git ls-files '*.cpp' 2>/dev/null | grep -Ev '^(tests|bench|fuzz)/')
tidy: build
	run-clang-tidy -p $(BUILD) -j $(JOBS) -quiet $(addprefix $(CURDIR)/,$(TIDIED))

# The Debian package: $(BUILD)/submarining_<version>_<arch>.deb.
package: build
	rm -f $(BUILD)/submarining_*.deb
	cd $(BUILD) && cpack

# Every test built with clang's AddressSanitizer and UndefinedBehaviorSanitizer.
check-sanitize: deps
	cmake -S . -B $(SAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DSUBMARINING_SANITIZE=ON -DSUBMARINING_BENCH=OFF
	cmake --build $(SAN_BUILD) -j $(JOBS)
	cd $(SAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/scripts/lsan-suppressions.txt:print_suppressions=0 \
	  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

# The threaded parts (binout, runs, indicators, plot, window) built with clang's
# ThreadSanitizer, with no suppressions. Qt's libraries are not instrumented:
# memory they allocate on one thread and free on a pool thread after a hand-over
# under their own locks would show as races, so the sanitizer's allocation and
# memory hooks are not applied to calls made from inside them
# (ignore_noninstrumented_modules); every access of our code stays checked.
TSAN_TESTS := binout_tests runs_tests indicators_tests plot_tests app_tests
check-tsan: deps
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DSUBMARINING_TSAN=ON -DSUBMARINING_BENCH=OFF
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target $(TSAN_TESTS) submarining-draw
	cd $(TSAN_BUILD) && QT_QPA_PLATFORM=offscreen \
	  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1:ignore_noninstrumented_modules=1 \
	  ctest --output-on-failure -j $(JOBS) -L threaded

# The demo batch: 12 runs in $(DEMO)/, written once.
demo: build
	@if [ ! -f $(DEMO)/labels.csv ]; then \
	  echo "Writing the demo batch into $(DEMO)/ ..."; \
	  $(CLI) demo $(DEMO).tmp && rm -rf $(DEMO) && mv $(DEMO).tmp $(DEMO); \
	fi

run: demo
	@echo "Demo batch ready in $(DEMO)/ (runs 1-12, key file $(DEMO)/model.key, labels $(DEMO)/labels.csv)."
	$(BUILD)/bin/submarining

bench: build
	bench/run-benchmarks $(BUILD)

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DSUBMARINING_FUZZ=ON -DSUBMARINING_TESTS=OFF -DSUBMARINING_BENCH=OFF
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_binout fuzz_keyword fuzz_deck fuzz_csv fuzz_xlsx \
	  fuzz_run_numbers fuzz_result_file fuzz_design_table fuzz_compare submarining-cli
	fuzz/run $(FUZZ_BUILD) $(FUZZ_SECONDS)

clean:
	rm -rf $(BUILD) $(FUZZ_BUILD) $(SAN_BUILD)
