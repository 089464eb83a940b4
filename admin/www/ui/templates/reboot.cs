<html>
<head>
<meta name="page" content="reboot">
</head>
<body class='reboot'>
<h1><?cs var:localize("maint.reboot_title") ?></h1>
<?cs if:my_message4 ?><p class='message' role='status'><?cs var:html_escape(my_message4) ?></p><?cs /if ?>
<form class='reboot' method="post" action="webadmin">
<input type="hidden" name="action" value="rebootCountdown">
<input type="hidden" name="rebootCountdown" value="yes">
<button type="submit" id="do-reboot" name="doReboot" value="1"><?cs var:localize("maint.reboot") ?></button>
</form>
</body>
</html>
