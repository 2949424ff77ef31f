# Shared by the benchmark scripts (sourced, not run).

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/lib.sh"

# A working folder for one tavlesrv: data/, www/, appdata/ and a solbrekk.ini that serves
# on 127.0.0.1:port from the database (account tavle/tavle on 127.0.0.1:db_port).
write_server_folder() { # folder port db_port database
  local dir=$1
  mkdir -p "$dir/data" "$dir/www" "$dir/appdata"
  printf '%s\r\n' "[STANDARD]" "LogToFile=1" "Doc_HTTP_Server_ENABLED=1" \
    "Doc_HTTP_Server_IP=127.0.0.1" "Doc_HTTP_Server_PORT=$2" \
    "Doc_DATA_Server_root_folder=$dir/data/" "Doc_HTTP_Server_root_folder=$dir/www/" \
    "Doc_HTTP_Server_serve_files=1" "Firma_Navn=Last AS" "" \
    "[FIRMA_SQL]" "Servername=127.0.0.1:$3" "Database=$4" "Username=tavle" \
    "Password=$(scrambled_password tavle)" "Use_Document_Blob=0" "Split_Document_Blob=0" "" \
    >"$dir/solbrekk.ini"
}

# Waits until the server answers on the port; false when the process ended first or it
# never answered.
wait_for_server() { # port pid
  local _
  for _ in $(seq 1 100); do
    curl -s -o /dev/null "http://127.0.0.1:$1/" && return 0
    kill -0 "$2" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
