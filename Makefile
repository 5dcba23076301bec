# make run   build the program and start it in build/run/, a copy of the files installed with
#            the system made by `gavrol --init` the first time (build/system/ stays as built)
# make test  build with the sanitizers and run every test (ctest: unit, screen, end-to-end and
#            real-terminal tests)
# make build the optimised program, build/gavrol and build/gavrol-batch, and build/system/,
#            without the tests
# Each first installs the Debian packages it needs that are missing (tools/install-deps, the
# list in .ci/packages); DEPS=no leaves that out.
JOBS ?= $(shell nproc)
BUILD ?= build
TEST_BUILD ?= build-test
DEPS ?= yes

.PHONY: build run test clean deps-build deps-test

deps-build:
ifeq ($(DEPS),yes)
	tools/install-deps build
endif

deps-test:
ifeq ($(DEPS),yes)
	tools/install-deps build test
endif

build: deps-build
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DGAVROL_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

run: build
	test -f $(BUILD)/run/SETUP.DAT || $(BUILD)/gavrol --init $(BUILD)/run
	cd $(BUILD)/run && ../gavrol

test: deps-test
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DGAVROL_TESTS=ON -DGAVROL_SANITIZE=ON \
	  -DGAVROL_WERROR=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD) $(TEST_BUILD)

# make bench  the tour of bench/tour.py on build/gavrol (in a copy of build/system/), then the
#             Google Benchmark computations, built in build-perf/; see docs/performance.md
PERF_BUILD ?= build-perf

.PHONY: bench
bench: build
	cmake -S . -B $(PERF_BUILD) -DCMAKE_BUILD_TYPE=Release -DGAVROL_SANITIZE=OFF -DGAVROL_TESTS=OFF \
	  -DGAVROL_BENCH=ON
	cmake --build $(PERF_BUILD) -j $(JOBS) --target gavrol_bench
	python3 bench/tour.py --binary $(BUILD)/gavrol --system $(BUILD)/system --runs 3 \
	  --json $(PERF_BUILD)/tour.json
	$(PERF_BUILD)/bench/gavrol_bench --benchmark_min_time=0.3
