#!/bin/sh
# Pictures of the main window's pages for the README, taken from the running
# program under Xvfb in a demo program folder. Needs xvfb-run and the fonts
# of fonts-dejavu-core. Usage: scripts/screenshots.sh [build folder]
set -eu
cd "$(dirname "$0")/.."
build=${1:-build}
demo=$(mktemp -d)
trap 'rm -rf "$demo"' EXIT
printf '%s\r\n' '[TransferSet]' 'RecieverCount=2' 'AutoDial=1' 'AutoConnect=1' 'TypeDataCount=1' \
  '[TypeData]' '1String=1;2' \
  '[1Reciever]' 'Send=1' 'Interval=0:15:00' 'EntryName=Диспетчерская' \
  'PathName=/mnt/отчёты/' 'FileName=sikn.txt' 'DataRazdel=4' 'DataPage=1' 'DataParam=-1' \
  'HndEnabled=1' \
  '[2Reciever]' 'Interval=2:00:00' 'FTPEnabled=1' 'FTPHost=192.168.0.10' 'FTPUser=oper' \
  'FTPP=secret' 'DataFileType=1' | iconv -f UTF-8 -t CP1251 > "$demo/Zelvar.ini"
printf '%s\r\n' '[MainParam]' 'ParamCount=2' '1Param=<DateTime>;DBL8;Время;Текущее время' \
  '2Param=0,45;FLT4;Pвх;Давление на входе' | iconv -f UTF-8 -t CP1251 > "$demo/Params.ini"
# The receivers' states as a station leaves them: the first failing since its
# folder went away, the second delivered.
now=$(date +%s)
printf '%s\r\n' '[1Reciever]' 'Destination=/mnt/отчёты/sikn.txt' "LastSuccess=$((now - 3000))" \
  "LastFailure=$((now - 100))" 'Failures=2' 'FailureText=Каталог не найден: /mnt/отчёты/' \
  '[2Reciever]' 'Destination=ftp://192.168.0.10/' "LastSuccess=$((now - 600))" 'Failures=0' |
  iconv -f UTF-8 -t CP1251 > "$demo/Status.ini"
mkdir -p docs
ZELVAR_HOME="$demo" ZELVAR_SCREENSHOTS="$PWD/docs" LANG=ru_RU.UTF-8 \
  xvfb-run -a -s "-screen 0 800x600x24" "$build/src/zelvar"
ls -l docs/*.png
