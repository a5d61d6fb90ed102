#!/usr/bin/env bash
# Keeps screens views: a screen asks for navigation by signal instead of reaching into app/ or
# closing itself in the dashboard's page area, with the request signals only Page declares,
# leaves the service facades to page states, and never deletes a dialog it awaited (the page,
# and the dialog with it, may be gone by then; presentAndDispose reads and disposes safely).
# Keeps the core's floors: the server's client knows nothing of what is built on it, the ledger
# asks for a sync without knowing sync/ or backup/ and answers without the network client,
# documents lay out what they are given without reading the books or the network, screens
# reach the ledger, the network and sync only through their page states, the ground stands in
# order (platform/, utils/, security/, models/, l10n/: none includes one after it), and nothing
# under the page states reaches up into them or into the admin console; the application's own
# page states, screens and widgets know nothing of the console either.
# The allow-lists below may only shrink: a file leaves a list once it is mended.
set -euo pipefail
src="${1:?usage: screen_rules.sh <src folder>}"
cd "$src"
status=0

# Screens that still include app/ (file, then why).
app_allowed="
"

# Facade calls left in screens: file, most calls allowed, why.
facade_allowed="
"

facade_call='\b([A-Z][A-Za-z0-9]*(ApiService|Api)|GoogleDriveClient|HttpTransport|LocalLedger|OfflineStore)::[a-z][A-Za-z0-9]*'

listed() { printf '%s\n' "$1" | awk -v f="$2" '$1 == f { print; exit }'; }

for file in $(find screens admin/screens -name '*.cpp' -o -name '*.h' | sort); do
    if grep -q '#include "app/' "$file" && [ -z "$(listed "$app_allowed" "$file")" ]; then
        echo "$file includes app/: ask for navigation with routeRequested/backRequested instead"
        status=1
    fi
    # Any client of the service (ApiService, AdminApiService, SyncV2StepUpApi, the Drive client,
    # the transport) and the ledger's facades.
    calls=$(grep -oE "$facade_call" "$file" | grep -c . || true)
    if [ "$calls" -gt 0 ]; then
        entry=$(listed "$facade_allowed" "$file")
        allowed=$(printf '%s\n' "$entry" | awk '{ print $2 }')
        if [ -z "$entry" ] || [ "$calls" -gt "${allowed:-0}" ]; then
            echo "$file calls the service facades $calls times (allowed ${allowed:-0}): move the calls into its page state"
            status=1
        fi
    fi
done

# Back is a signal: a screen emits backRequested() and the stack that holds it closes it.
while IFS= read -r hit; do
    echo "$hit: closes the dashboard's page itself; emit backRequested() instead"
    status=1
done < <(grep -rn -A3 'DashboardEmbeddedDestination::of' screens admin/screens | grep -E -- '->pop\(' || true)

# A page's requests are declared once, by Page (widgets/page.h), and the stacks connect them by
# type: a page declaring one of its own would hide Page's and go unheard. Bars that only pass
# their back button on to their page are no pages (file, then why).
request_allowed="
widgets/app_bar.h the app bar's back button, which its page passes on
admin/widgets/security_ui.h the console's page bar's back button, which its page passes on
"
request_signal='^[[:space:]]*void[[:space:]]+((back|route|open|replace|replaceAll)Requested[[:space:]]*\(|finished[[:space:]]*\([[:space:]]*(const[[:space:]]+)?QVariant\b)'
for file in $(grep -rlE --include='*.h' --include='*.cpp' "$request_signal" app screens widgets admin/screens admin/widgets | sort); do
    [ "$file" = widgets/page.h ] && continue
    [ -n "$(listed "$request_allowed" "$file")" ] && continue
    for line in $(grep -nE "$request_signal" "$file" | cut -d: -f1); do
        echo "$file:$line: declares a page request itself; derive from Page and emit its signal"
    done
    status=1
done

# Floors of the core: folder, then the folders it must not include.
floors="
net ledger sync backup documents providers admin
ledger net sync backup providers admin
config providers admin
l10n providers admin
local providers admin
models l10n providers admin
platform utils security models l10n providers admin
repositories providers admin
security models l10n providers admin
utils security models l10n providers admin
sync providers admin
backup providers admin
documents ledger net sync backup providers admin
providers admin
screens net ledger sync admin
widgets admin
"
while read -r folder above; do
    [ -n "$folder" ] || continue
    pattern=$(printf '%s' "$above" | tr ' ' '|')
    while IFS= read -r hit; do
        echo "$hit: $folder/ stands below ($pattern)/ and must not include it"
        status=1
    done < <(grep -rnE "^[[:space:]]*#[[:space:]]*include[[:space:]]+\"($pattern)/" "$folder" || true)
done <<< "$floors"

# Dialogs a page owns are presented with presentAndDispose; presentDialog is left to the
# progress dialogs that stay up while the page works and are closed by it (file, then why).
present_allowed="
screens/client_archive_screen.cpp progress dialog closed by closeProgress()
screens/client_list_lifecycle.cpp progress dialog closed by closeProgress()
"
for file in $(grep -rlE --include='*.cpp' '\bpresentDialog\(' screens widgets admin/screens admin/widgets app | sort); do
    [ "$file" = widgets/dialog_presenter.cpp ] && continue
    if [ -z "$(listed "$present_allowed" "$file")" ]; then
        echo "$file presents a dialog with presentDialog: use presentAndDispose(dialog, read)"
        status=1
    fi
done

# A dialog deleted in a function after it awaited something.
for file in $(find screens admin/screens widgets admin/widgets app -name '*.cpp' | sort); do
    awk -v f="$file" '
        /^[^ \t#\/}]/ { awaited = 0 }
        /co_await/ { awaited = 1 }
        /^[ \t]*delete [A-Za-z_][A-Za-z_0-9]*;/ && awaited {
            print f ":" FNR ": deletes after a co_await; use presentAndDispose or deleteLater on a QPointer"
            bad = 1
        }
        END { exit bad }
    ' "$file" || status=1
done

exit $status
