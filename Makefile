# Two entry points: `make run` and `make test`. Both install what is missing first.
BUILD_DIR ?= build
JOBS := $(shell nproc 2>/dev/null || echo 2)

.PHONY: deps configure build run-build run test bench clean

deps:
	bash scripts/install-deps.sh

configure: deps
	@if [ ! -f $(BUILD_DIR)/CMakeCache.txt ]; then \
		generator=""; \
		if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi; \
		cmake -S . -B $(BUILD_DIR) $$generator -DCMAKE_BUILD_TYPE=Debug; \
	fi

# AUTOMOC can miss a Q_OBJECT header that the source glob picked up after the first build;
# dropping its stamps makes it rescan (under a second when nothing changed).
build: configure
	@find $(BUILD_DIR) -path '*_autogen/timestamp' -delete 2>/dev/null || true
	cmake --build $(BUILD_DIR) --parallel $(JOBS)

# `make run` uses an optimised build of its own (with debug information, for a useful backtrace)
# and builds only the application and the development service: a newcomer judges the product by
# its speed here, and the Debug build's assertions belong to `make test`.
RUN_DIR ?= build-run
RUN_BUILD_TYPE ?= RelWithDebInfo
run-build: deps
	@generator=""; \
	if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi; \
	if [ ! -f $(RUN_DIR)/CMakeCache.txt ]; then \
		cmake -S . -B $(RUN_DIR) $$generator -DCMAKE_BUILD_TYPE=$(RUN_BUILD_TYPE); \
	fi
	@find $(RUN_DIR) -path '*_autogen/timestamp' -delete 2>/dev/null || true
	cmake --build $(RUN_DIR) --parallel $(JOBS) --target vandrimel vandrimel_dev_service

# Starts the development service in the background, the application pointed at it, and stops
# the service when the application exits.
run: run-build
	bash scripts/run-with-dev-service.sh $(RUN_DIR)

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure --parallel $(JOBS)

# Benchmarks of the offline store, the sync, the PDF text and the dashboard (not part of `test`), in an
# optimised build of their own.
BENCH_DIR ?= build-bench
bench: deps
	@generator=""; \
	if command -v ninja >/dev/null 2>&1; then generator="-G Ninja"; fi; \
	if [ ! -f $(BENCH_DIR)/CMakeCache.txt ]; then \
		cmake -S . -B $(BENCH_DIR) $$generator -DCMAKE_BUILD_TYPE=Release; \
	else \
		cmake -S . -B $(BENCH_DIR) >/dev/null; \
	fi
	@find $(BENCH_DIR) -path '*_autogen/timestamp' -delete 2>/dev/null || true
	cmake --build $(BENCH_DIR) --parallel $(JOBS) --target vandrimel_bench vandrimel_bench_sync \
		vandrimel_bench_pdf vandrimel_bench_dashboard vandrimel_bench_reports \
		vandrimel_bench_client_list vandrimel_bench_console \
		vandrimel_bench_backup
	$(BENCH_DIR)/bench/vandrimel_bench --cache=$(abspath $(BENCH_DIR))/bench-store.db
	$(BENCH_DIR)/bench/vandrimel_bench --large --cache=$(abspath $(BENCH_DIR))/bench-large.db
	$(BENCH_DIR)/bench/vandrimel_bench_sync
	$(BENCH_DIR)/bench/vandrimel_bench_sync --large
	$(BENCH_DIR)/bench/vandrimel_bench_sync --operations=30000
	$(BENCH_DIR)/bench/vandrimel_bench_pdf
	$(BENCH_DIR)/bench/vandrimel_bench_dashboard --cache=$(abspath $(BENCH_DIR))/bench-dashboard.db
	$(BENCH_DIR)/bench/vandrimel_bench_dashboard --large --runs=7 \
		--cache=$(abspath $(BENCH_DIR))/bench-dashboard-large.db
	$(BENCH_DIR)/bench/vandrimel_bench_reports --cache=$(abspath $(BENCH_DIR))/bench-reports.db
	$(BENCH_DIR)/bench/vandrimel_bench_reports --large \
		--cache=$(abspath $(BENCH_DIR))/bench-reports-large.db
	$(BENCH_DIR)/bench/vandrimel_bench_client_list
	$(BENCH_DIR)/bench/vandrimel_bench_console
	$(BENCH_DIR)/bench/vandrimel_bench_backup

clean:
	rm -rf $(BUILD_DIR) $(RUN_DIR) $(BENCH_DIR)
